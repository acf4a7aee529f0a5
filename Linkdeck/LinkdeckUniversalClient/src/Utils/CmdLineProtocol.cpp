/*
 * Decides whether the application runs from its install folder and picks the process name to
 * match. Both answers are worked out on first use and kept for the life of the process.
 */
#include "LinkdeckUniversalClient/Utils/CmdLineProtocol.h"

#include <string>

#include "plat/appmodel/PackagedFiles.h"

#ifndef LINKDECK_PROGRAM_FILES_DIR
// The default, used only when the build does not define the folder itself.
#define LINKDECK_PROGRAM_FILES_DIR "/opt"
#endif

namespace LinkdeckUniversalClient::Utils {

namespace {

// Strips every trailing c, so "/opt//" becomes "/opt". The result is a view into the caller's text
// and is valid only as long as that text.
std::string_view TrimEnd(std::string_view text, char c) {
    while (!text.empty() && text.back() == c) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimBoth(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) {
        text.remove_prefix(1);
    }
    return TrimEnd(text, c);
}

}  // namespace

// Quotes around the location are dropped, and the slashes that end programFiles are normalised:
// "/opt" and "/opt/" both give "/opt/" followed by kInstallFolderName. The comparison is
// case-sensitive.
bool CmdLineProtocol::IsInstallFolder(std::string_view installedLocation,
                                      std::string_view programFiles) {
    const auto location = TrimBoth(installedLocation, '"');
    const auto installFolder =
        std::string(TrimEnd(programFiles, '/')) + "/" + std::string(kInstallFolderName);
    return location.starts_with(installFolder);
}

bool CmdLineProtocol::DeployedToWindowsApp() {
    // Initialised once, even when several threads make the first call together; later calls do not
    // read the package root again.
    static const bool deployed =
        IsInstallFolder(plat::appmodel::PackagedFiles::Root().string(), LINKDECK_PROGRAM_FILES_DIR);
    return deployed;
}

std::string_view CmdLineProtocol::UWP_PROCESS_NAME() {
    static const std::string_view name =
        DeployedToWindowsApp() ? kDeployedProcessName : kDevelopmentProcessName;
    return name;
}

}  // namespace LinkdeckUniversalClient::Utils
