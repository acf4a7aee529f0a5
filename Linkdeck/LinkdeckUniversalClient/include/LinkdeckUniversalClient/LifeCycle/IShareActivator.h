#pragma once

// Takes what another app shares with this one.
//
// Threads: called on the UI thread.

#include <memory>

#include "plat/Task.h"
#include "plat/appmodel/ActivationArgs.h"

namespace LinkdeckUniversalClient::LifeCycle {

class IShareActivator {
public:
    IShareActivator() = default;
    IShareActivator(const IShareActivator&) = delete;
    IShareActivator& operator=(const IShareActivator&) = delete;
    virtual ~IShareActivator() = default;

    [[nodiscard]] virtual plat::Task<void> HandleShareTargetActivated(
        std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) = 0;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
