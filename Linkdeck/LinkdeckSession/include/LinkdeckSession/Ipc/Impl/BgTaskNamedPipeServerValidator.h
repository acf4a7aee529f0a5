#pragma once

// The background task host's check of a client: a process running the app.

#include <memory>

#include "LinkdeckSession/Ipc/Impl/FamilyNameValidator.h"
#include "LinkdeckSession/Ipc/Interfaces/IPipeServerValidator.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Impl {

class BgTaskNamedPipeServerValidator final : public Interfaces::IPipeServerValidator {
public:
    explicit BgTaskNamedPipeServerValidator(std::shared_ptr<const FamilyNameValidator> family);
    // For the container: takes the FamilyNameValidator.
    [[nodiscard]] static std::shared_ptr<BgTaskNamedPipeServerValidator> Create(
        plat::ioc::Resolver& resolver);

    // Fails as FamilyNameValidator does, or with "Cannot get process id".
    void Validate(const plat::net::IByteStream& serverStream) override;

private:
    const std::shared_ptr<const FamilyNameValidator> family_;
};

}  // namespace LinkdeckSession::Ipc::Impl
