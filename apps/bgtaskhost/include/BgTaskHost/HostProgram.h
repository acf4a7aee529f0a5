#pragma once

// The background task host's run: the control socket, the app service and the entry points,
// over the process's backings (the shared settings and registrations files). It has no UI
// thread; the work runs on the kernel's pool and on the dispatchers the tasks set up.

#include <filesystem>
#include <memory>

#include "BgTaskHost/EntryPointTable.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/net/IoService.h"

namespace BgTaskHost {

struct HostProgramParts {
    // The process's file-backed platform, which runs the activations.
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform;
    std::shared_ptr<plat::net::IoService> io;
    std::shared_ptr<const EntryPointTable> table;
    // The app's executables, whose programs the app service counts as the app's own.
    std::filesystem::path binaryDirectory;
};

// Runs the host until its last instance has ended; returns the process's exit code (see
// plat::appmodel::RunTaskHost).
[[nodiscard]] int RunHostProgram(int argc, char** argv, HostProgramParts parts);

}  // namespace BgTaskHost
