/*
 * Accepts a background task pipe only when the process at the other end is the configured host
 * executable and also passes the shared family check. Validate reads the peer's credentials,
 * compares the executable path, then hands the same credentials to the family validator. A refusal
 * at any step is an exception, so a normal return is the only sign of acceptance.
 */
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Ipc::Impl {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

BgTaskNamedPipeClientValidator::BgTaskNamedPipeClientValidator(
    std::shared_ptr<const FamilyNameValidator> family, std::string backgroundHostPath)
    : family_(std::move(family)), backgroundHostPath_(std::move(backgroundHostPath)) {}

std::shared_ptr<BgTaskNamedPipeClientValidator> BgTaskNamedPipeClientValidator::Create(
    plat::ioc::Resolver& resolver) {
    auto family = resolver.Component<FamilyNameValidator>("family");
    const auto settings = resolver.Component<BgTaskPipeSettings>("settings");
    return std::make_shared<BgTaskNamedPipeClientValidator>(std::move(family),
                                                            settings->backgroundHostPath);
}

void BgTaskNamedPipeClientValidator::Validate(const plat::net::IByteStream& clientStream) {
    const auto peer = clientStream.Peer();
    const auto& server = FamilyNameValidator::RequireProcess(peer);
    // The match is an exact string comparison with no path normalization, so the setting must be
    // spelled as the peer's path is reported. An empty setting refuses every peer; without that
    // test it would match a peer whose executable is unknown.
    if (backgroundHostPath_.empty() || server.executable != backgroundHostPath_) {
        const std::string message = std::string(kSpoofing) + server.executable;
        Logger::Log(level_enum::err, message);
        throw plat::UnauthorizedAccessException(message);
    }
    // The host path alone is not enough: the directory and user checks still have to pass.
    family_->Validate(server);
}

}  // namespace LinkdeckSession::Ipc::Impl
