#pragma once

// The stand-in desktop companion that the window's launcher starts, as a whole:
//
//   (no argument) or "startup"  claims the user's one companion place, opens the app's app
//                               services and answers their requests until one of its
//                               connections closes or another companion asks it to quit
//   "quit"                      asks the running companion to end, waits until it has, ends
//
// Threads: Run blocks the calling thread, which becomes the companion's loop.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace LinkdeckCompanion {

struct CompanionSettings {
    // Where the app's sockets live ($XDG_RUNTIME_DIR in production).
    std::filesystem::path runtimeDirectory;
    // The directory of the app's executables (the companion's own).
    std::filesystem::path appBinaryDirectory;
    // The app's own package family name.
    std::string appFamilyName;
    // The background task host's executable, the one process the companion may end.
    std::string backgroundHostPath;
};

class Companion {
public:
    static constexpr std::string_view kStartup = "startup";
    static constexpr std::string_view kQuit = "quit";
    // The environment variable that names the background task host's executable.
    static constexpr std::string_view kBackgroundHostVariable = "LINKDECK_BACKGROUND_HOST";

    static constexpr int kExitOk = 0;
    // No app service could be opened, or the companion could not start.
    static constexpr int kExitFailed = 1;
    // Another companion of this user is running.
    static constexpr int kExitAlreadyRunning = 2;
    static constexpr int kExitUsage = 64;

    // `arguments`: the command line after the program's name.
    [[nodiscard]] static int Run(const std::vector<std::string>& arguments, const CompanionSettings& settings);

private:
    [[nodiscard]] static int Serve(const CompanionSettings& settings);
    [[nodiscard]] static int Quit(const CompanionSettings& settings);
};

}  // namespace LinkdeckCompanion
