#pragma once

// Takes a share from another app: reports it started, hands the operation to the page's share
// delegator and reports it completed, or failed with the failure's text (the failure itself
// ends there: the sharing app is told, this app goes on).
//
// Threads: the UI thread.

#include <functional>
#include <memory>

#include "LinkdeckUniversalClient/LifeCycle/IShareActivator.h"
#include "plat/datatransfer/Share.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::LifeCycle {

class ShareActivator final : public IShareActivator, public std::enable_shared_from_this<ShareActivator> {
public:
    using Delegate = std::function<plat::Task<void>(std::shared_ptr<plat::datatransfer::ShareOperation>)>;

    explicit ShareActivator(Delegate delegate);
    // For the container: the delegator is resolved at each share.
    [[nodiscard]] static std::shared_ptr<ShareActivator> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> HandleShareTargetActivated(
        std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) override;

private:
    const Delegate _delegate;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
