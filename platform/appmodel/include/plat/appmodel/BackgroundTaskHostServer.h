#pragma once

// The background task host's side of the control protocol (BackgroundTaskHostFrames.h): it
// owns the user's host lock, listens on <runtime dir>/linkdeck/bgtaskhost, and runs each
// activation it is handed as an instance of its own platform, by entry point. Every instance's
// end is reported to every connection as "ended"; a cancel raises Canceled on the instances it
// names and is answered with "canceled". A connection of another user is refused; a
// malformed or oversized frame closes only its connection.
//
// Threads: every member is safe from any thread. Frames are handled on the kernel's pool;
// `run` is called on a pool thread, as the platform runs activation handlers.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/net/IoService.h"

namespace plat::appmodel {

class BackgroundTaskHostServer {
public:
    using Runner =
        std::function<void(const std::string& entryPoint, std::shared_ptr<IBackgroundTaskInstance>)>;

    struct Options {
        std::filesystem::path runtimeDirectory;
        std::shared_ptr<net::IoService> io;
        // Where the activations run (the host's own platform).
        std::shared_ptr<BackgroundTaskPlatform> platform;
        // Runs one activation by its entry point.
        Runner run;
    };

    static constexpr std::string_view kLockName = "linkdeck/bgtaskhost.lock";

    // Takes the host lock and listens. Throws PlatformException(net::kAlreadyExists) while
    // another host runs for the user, plat::ArgumentException for missing options, and what
    // net::UnixListener::Create throws.
    [[nodiscard]] static std::shared_ptr<BackgroundTaskHostServer> Start(Options options);
    BackgroundTaskHostServer(const BackgroundTaskHostServer&) = delete;
    BackgroundTaskHostServer& operator=(const BackgroundTaskHostServer&) = delete;
    // Closes.
    ~BackgroundTaskHostServer();

    // Counts an instance the host started itself (an app-service connection) until Untrack.
    void Track(const Guid& instance);
    void Untrack(const Guid& instance);

    // Completes when, after the first instance, none runs any more, once the last "ended"
    // has been handed to the connections.
    [[nodiscard]] Task<void> AllEnded() const;

    // Closes, when no instance has run yet; true when it did. An activation that arrives
    // afterwards is not run.
    bool CloseIfUnused();

    // Stops listening, closes every connection and releases the host lock. Instances still
    // running go on. Idempotent.
    void Close();

    struct State;
    explicit BackgroundTaskHostServer(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> state_;
};

}  // namespace plat::appmodel
