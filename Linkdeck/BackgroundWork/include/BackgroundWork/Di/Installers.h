#pragma once

// The background task host's own installers, run after the session's when its bootstrap builds
// the container. Each only registers; nothing is made before it is first resolved.

#include <memory>
#include <string_view>

#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "plat/ioc/IInstaller.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork::Di {

// The background script session and the background-task pipe's server end.
class Installer final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

// The desktop companion's app service as the worker serves it: the stable pipe
// ("appservice.background.desktop"), the two-phase pipe over it and its consumer, which keeps
// each activation's task with its own keeper ("background.task").
class DesktopAppServiceInstaller final : public plat::ioc::IInstaller {
public:
    static constexpr std::string_view DesktopAppService = "appservice.background.desktop";
    static constexpr std::string_view BackgroundTask = "background.task";

    void Install(plat::ioc::Container& container) override;

    // The keeper of the app-service activation's task: one of its own, not shared with the
    // worker's other tasks.
    [[nodiscard]] static std::shared_ptr<Brindlewave::Background::BackgroundTaskKeeper>
    DesktopAppServiceTaskKeeper(plat::ioc::Resolver& resolver);
};

}  // namespace BackgroundWork::Di
