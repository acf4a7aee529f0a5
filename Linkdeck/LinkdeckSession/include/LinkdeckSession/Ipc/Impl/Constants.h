#pragma once

// Where the background-task pipe lives, and who may stand at its two ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace LinkdeckSession::Ipc::Impl {

struct Constants {
    // The pipe's name as the window process and the background task host know it.
    static constexpr std::string_view BACKGROUND_TASK_COMMUNICATION_PIPE = "LOCAL\\bgtask_pipe_name";
    // The folder of the pipe's socket inside the user's runtime directory.
    static constexpr std::string_view kPipeFolder = "linkdeck/pipe";

    // "<runtimeDirectory>/linkdeck/pipe/bgtask_pipe_name": the pipe's name after "LOCAL\".
    [[nodiscard]] static std::filesystem::path PipeSocketPath(
        const std::filesystem::path& runtimeDirectory);
};

// What the two ends are configured with. Registered once by the composition, as an instance.
struct BgTaskPipeSettings {
    // The app's executables: a peer runs the app only when its executable lies here.
    std::filesystem::path appBinaryDirectory;
    // The background task host's executable, compared exactly with the server's.
    std::string backgroundHostPath;
    // The pipe's socket (Constants::PipeSocketPath of the app-service runtime directory).
    std::filesystem::path socketPath;
};

}  // namespace LinkdeckSession::Ipc::Impl
