#pragma once

// The window's start-up chain as the application object drives it: start it for an
// activation, stop it early, suspend and resume it, and tear it down when the window goes.
//
// Threads: called on the UI thread; each task completes when its work is done.

#include <functional>
#include <memory>

#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/appmodel/ActivationArgs.h"

namespace LinkdeckUniversalClient::LifeCycle {

class IForegroundInitializer {
public:
    IForegroundInitializer() = default;
    IForegroundInitializer(const IForegroundInitializer&) = delete;
    IForegroundInitializer& operator=(const IForegroundInitializer&) = delete;
    virtual ~IForegroundInitializer() = default;

    // Fails with plat::OperationCanceledException once CancelInit() was called.
    [[nodiscard]] virtual plat::Task<void> Init(std::shared_ptr<plat::appmodel::SplashScreen> splash) = 0;
    virtual void CancelInit() = 0;
    // Stops the chain's work within `budget`.
    [[nodiscard]] virtual plat::Task<void> Suspend(plat::Duration budget) = 0;
    [[nodiscard]] virtual plat::Task<void> Resume() = 0;
    // Ends the chain; `destroyContainer` disposes the process's component container last.
    [[nodiscard]] virtual plat::Task<void> TearDown(bool quitting, std::function<void()> destroyContainer) = 0;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
