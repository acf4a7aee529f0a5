#pragma once

// Whether a peer process runs the app itself: a process of this user whose executable lies
// in the app's binary directory. The peer's credentials are those the socket took when the
// connection was made.
//
// Threads: any; holds only constant state.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "plat/ioc/Resolver.h"
#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Ipc::Impl {

class FamilyNameValidator final {
public:
    static constexpr std::string_view kNoPid = "Cannot get process id";
    static constexpr std::string_view kNoDiagnostics = "Cannot get pipe client process diagnostic info";
    static constexpr std::string_view kNotPackaged = "pipe client isn't uwp";
    static constexpr std::string_view kNotOurs = "the client connected doesn't belong to us";

    explicit FamilyNameValidator(std::filesystem::path appBinaryDirectory);
    // For the container: takes the BgTaskPipeSettings.
    [[nodiscard]] static std::shared_ptr<FamilyNameValidator> Create(plat::ioc::Resolver& resolver);

    // The peer's process id; throws plat::UnauthorizedAccessException kNoPid when the stream
    // names no process.
    [[nodiscard]] static const plat::net::PeerCredentials& RequireProcess(
        const std::optional<plat::net::PeerCredentials>& peer);

    // Throws plat::UnauthorizedAccessException: kNoDiagnostics without a readable executable,
    // kNotPackaged for one outside the binary directory, kNotOurs for another user's process.
    void Validate(const plat::net::PeerCredentials& process) const;

private:
    const std::filesystem::path appBinaryDirectory_;
};

}  // namespace LinkdeckSession::Ipc::Impl
