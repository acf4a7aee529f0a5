#pragma once

// Registers the app-blocked flag in the component container for a test's lifetime.

#include <memory>

#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>
#include <plat/ioc/IInstaller.h>

#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"

namespace LinkdeckPwa::Testing {

class ScopedBlockedState {
public:
    ScopedBlockedState() {
        Brindlewave::DI::ClassContainer::Register({std::make_shared<Installer>()});
        provider = Brindlewave::DI::ClassContainer::Resolve<WebObjects::App::AppBlockedStateProvider>();
    }
    ~ScopedBlockedState() { Brindlewave::DI::ClassContainer::Unregister(); }
    ScopedBlockedState(const ScopedBlockedState&) = delete;
    ScopedBlockedState& operator=(const ScopedBlockedState&) = delete;

    std::shared_ptr<WebObjects::App::AppBlockedStateProvider> provider;

private:
    class Installer final : public plat::ioc::IInstaller {
    public:
        void Install(plat::ioc::Container& container) override {
            container.Register(plat::ioc::Component<WebObjects::App::AppBlockedStateProvider>());
        }
    };
};

}  // namespace LinkdeckPwa::Testing
