/*
 * Checks the process at the other end of a stream with the family validator alone; unlike the
 * client-side validator it demands no particular executable.
 */
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeServerValidator.h"

#include <utility>

namespace LinkdeckSession::Ipc::Impl {

BgTaskNamedPipeServerValidator::BgTaskNamedPipeServerValidator(
    std::shared_ptr<const FamilyNameValidator> family)
    : family_(std::move(family)) {}

std::shared_ptr<BgTaskNamedPipeServerValidator> BgTaskNamedPipeServerValidator::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BgTaskNamedPipeServerValidator>(
        resolver.Component<FamilyNameValidator>("family"));
}

void BgTaskNamedPipeServerValidator::Validate(const plat::net::IByteStream& serverStream) {
    // The local keeps the credentials alive, because RequireProcess returns a reference into this
    // optional.
    const auto peer = serverStream.Peer();
    family_->Validate(FamilyNameValidator::RequireProcess(peer));
}

}  // namespace LinkdeckSession::Ipc::Impl
