#pragma once

// Hands a phone-call activation to the hands-free service of this process.

#include <memory>

#include "LinkdeckSession/Handsfree/IPhoneCallActivationTarget.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Handsfree {

class HandsfreeTaskHandler final {
public:
    explicit HandsfreeTaskHandler(std::shared_ptr<IPhoneCallActivationTarget> hfService);
    // For the container: takes the IPhoneCallActivationTarget.
    [[nodiscard]] static std::shared_ptr<HandsfreeTaskHandler> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> HandlePhoneActivation();

private:
    const std::shared_ptr<IPhoneCallActivationTarget> _hfService;
};

}  // namespace LinkdeckSession::Handsfree
