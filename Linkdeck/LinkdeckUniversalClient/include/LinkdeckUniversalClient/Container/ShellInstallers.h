#pragma once

// The window process's own installers. They run after the session's installers, in the order
// ShellInstallers() gives. Each only registers; nothing is made before it is first resolved.
// Registrations without a lifestyle are one shared instance per container.
//
// Rows whose component is not built yet are added by the code that builds it, at its place
// in the order below.

#include <memory>
#include <vector>

#include "plat/ioc/IInstaller.h"

namespace LinkdeckUniversalClient::Container {

// The window's open and foreground state.
class UiContextInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// The phone-call tasks.
class PhoneTaskInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// With DesktopProcess only: the desktop companion's app service ("appservice.desktop") and the
// life-cycle app service ("appservice.lifecycle"), each as a stable pipe, a two-phase pipe over
// it and a consumer binding activations to it. The desktop ones are the defaults.
class DesktopAppServiceInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// With ExternalAppServiceProvider only: the starter of the service other apps call.
class ExternalAppServiceInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// The start-up chain and the background-task control; the desktop pipe's handlers, starters
// and reconnector with DesktopProcess only.
class LifeCycleInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// The five, in their order.
[[nodiscard]] std::vector<std::shared_ptr<plat::ioc::IInstaller>> ShellInstallers();

}  // namespace LinkdeckUniversalClient::Container
