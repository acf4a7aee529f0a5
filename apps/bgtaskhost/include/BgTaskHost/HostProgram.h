#pragma once

// The background task host's composition: the shared settings and registrations files, the
// control socket, the app service, and the entry points. It has no UI thread; the work runs on
// the kernel's pool and on the dispatchers the tasks set up.

#include <memory>
#include <string_view>

#include "BgTaskHost/EntryPointTable.h"

namespace BgTaskHost {

// The app's package family name, which the app-service transport gives the app's own programs.
inline constexpr std::string_view kAppFamilyName = "Brindlewave.Linkdeck_linux";

// Runs the host until its last instance has ended; returns the process's exit code (see
// plat::appmodel::RunTaskHost).
[[nodiscard]] int RunHostProgram(int argc, char** argv, std::shared_ptr<const EntryPointTable> table);

}  // namespace BgTaskHost
