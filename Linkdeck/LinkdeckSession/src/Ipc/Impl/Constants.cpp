/*
 * Maps the background task pipe name to a socket path under a runtime directory.
 */
#include "LinkdeckSession/Ipc/Impl/Constants.h"

namespace LinkdeckSession::Ipc::Impl {

std::filesystem::path Constants::PipeSocketPath(const std::filesystem::path& runtimeDirectory) {
    constexpr std::string_view kLocalPrefix = "LOCAL\\";
    // Cuts by length, so the name must really start with the prefix: "LOCAL\demo" would give
    // "demo".
    const auto name = BACKGROUND_TASK_COMMUNICATION_PIPE.substr(kLocalPrefix.size());
    return runtimeDirectory / kPipeFolder / name;
}

}  // namespace LinkdeckSession::Ipc::Impl
