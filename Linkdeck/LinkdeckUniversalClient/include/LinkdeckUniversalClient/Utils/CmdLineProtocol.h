#pragma once

// The command line exchanged with the desktop companion, and whether the app runs as an
// installed package.

#include <string_view>

namespace LinkdeckUniversalClient::Utils {

class CmdLineProtocol {
public:
    CmdLineProtocol() = delete;

    static constexpr std::string_view UWP_APP_ID = "App";
    static constexpr std::string_view COMMAND_QUIT = "/quit";
    static constexpr std::string_view COMMAND_LAUNCHERROR = "/launch_error";
    static constexpr std::string_view COMMAND_PREINSTALL = "/preinstall";

    static constexpr std::string_view kDeployedProcessName = "MarloVelmar";
    static constexpr std::string_view kDevelopmentProcessName = "LinkdeckUniversalClient";
    // The folder installed packages live in, below the program files folder.
    static constexpr std::string_view kInstallFolderName = "WindowsApps";

    // "MarloVelmar" when DeployedToWindowsApp(), else "LinkdeckUniversalClient"; decided on
    // first use.
    [[nodiscard]] static std::string_view UWP_PROCESS_NAME();

    // Whether the package folder lies in the install folder (the build's program files folder
    // followed by "/WindowsApps"), that is, the app runs as an installed package rather than
    // from a development folder. Decided on first use.
    [[nodiscard]] static bool DeployedToWindowsApp();

    // The rule itself: `installedLocation` (surrounding '"' trimmed) begins with
    // `programFiles` (trailing "/" trimmed) followed by "/WindowsApps".
    [[nodiscard]] static bool IsInstallFolder(std::string_view installedLocation,
                                              std::string_view programFiles);
};

}  // namespace LinkdeckUniversalClient::Utils
