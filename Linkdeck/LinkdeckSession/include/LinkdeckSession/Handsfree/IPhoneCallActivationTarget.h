#pragma once

// The in-process handler of a phone-call activation (the hands-free service).

#include "plat/Task.h"

namespace LinkdeckSession::Handsfree {

class IPhoneCallActivationTarget {
public:
    IPhoneCallActivationTarget() = default;
    IPhoneCallActivationTarget(const IPhoneCallActivationTarget&) = delete;
    IPhoneCallActivationTarget& operator=(const IPhoneCallActivationTarget&) = delete;
    virtual ~IPhoneCallActivationTarget() = default;

    [[nodiscard]] virtual plat::Task<void> OnPhoneCallActivated() = 0;
};

}  // namespace LinkdeckSession::Handsfree
