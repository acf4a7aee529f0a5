#pragma once

// The background worker's running session as its entry points drive it: started once the
// bootstrap has built the container, stopped and then torn down when the worker leaves. The
// entry points resolve it from the process's container and call it on the main dispatcher,
// under their own lock; the calls are not meant to overlap.

#include "plat/Task.h"

namespace BackgroundWork {

class ISession {
public:
    ISession() = default;
    ISession(const ISession&) = delete;
    ISession& operator=(const ISession&) = delete;
    virtual ~ISession() = default;

    // Starts the registry watcher, the background script with the web objects, the desktop
    // companion, the app-service link and the window's named-pipe server. Fails with the first
    // step's failure; what started before it is left for Stop.
    [[nodiscard]] virtual plat::Task<void> Start() = 0;
    // Stops the pipe server, lets go of the app-service link and suspends and halts the
    // script; the engine stays until Teardown. Safe after a failed or missing Start.
    [[nodiscard]] virtual plat::Task<void> Stop() = 0;
    // Releases the script engine.
    [[nodiscard]] virtual plat::Task<void> Teardown() = 0;
};

}  // namespace BackgroundWork
