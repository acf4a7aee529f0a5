#pragma once

// The body of a background task host program: what the host and the tests' stub host share.

#include <chrono>
#include <functional>
#include <memory>

#include "plat/appmodel/BackgroundTaskHostServer.h"

namespace plat::appmodel {

struct TaskHostSetup {
    // The host's own platform and I/O service.
    std::shared_ptr<BackgroundTaskPlatform> platform;
    std::shared_ptr<net::IoService> io;
    BackgroundTaskHostServer::Runner run;
    // Called once the host listens, before it says so (to provide app services); may be empty.
    std::function<void(const std::shared_ptr<BackgroundTaskHostServer>&)> listening;
    // A host that no activation reached in this time ends (its starter went away meanwhile).
    std::chrono::milliseconds unusedLifetime{60'000};
};

// Exit codes of RunTaskHost.
inline constexpr int kTaskHostDone = 0;
inline constexpr int kTaskHostFailed = 1;
inline constexpr int kTaskHostAlreadyRunning = 2;

// Listens under $XDG_RUNTIME_DIR, reports readiness on the descriptor BackgroundTaskHostClient
// passes ("--ready-fd=3"; without that argument nothing is reported), and returns
// kTaskHostDone once the last instance has ended, or when none arrived within
// `unusedLifetime`. kTaskHostAlreadyRunning while another host runs for the user;
// kTaskHostFailed when it cannot listen (a line on stderr says why).
[[nodiscard]] int RunTaskHost(int argc, char** argv, TaskHostSetup setup);

}  // namespace plat::appmodel
