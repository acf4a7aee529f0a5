#pragma once

// Where a phone-call activation of the app is handled: by this process's hands-free service
// while the window is open, else by the background worker, sent {"__type": 2}.
//
// Threads: any.

#include <cstdint>
#include <memory>
#include <string_view>

#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskHandler.h"
#include "LinkdeckSession/UI/IUiContext.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Handsfree {

class HandsfreeTaskRouter final {
public:
    static constexpr std::string_view kTypeKey = "__type";
    // The background message kind of a phone-call activation.
    static constexpr std::int32_t kPhoneActivation = 2;

    HandsfreeTaskRouter(std::shared_ptr<UI::IUiContext> uiContext,
                        std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
                        std::shared_ptr<HandsfreeTaskHandler> hfTaskHandler);
    // For the container: takes the IUiContext, the IBackgroundTaskController and the
    // HandsfreeTaskHandler.
    [[nodiscard]] static std::shared_ptr<HandsfreeTaskRouter> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> HandlePhoneActivation();
    [[nodiscard]] plat::Task<void> DispatchToBg();

private:
    const std::shared_ptr<UI::IUiContext> _uiContext;
    const std::shared_ptr<Background::IBackgroundTaskController> _backgroundManager;
    const std::shared_ptr<HandsfreeTaskHandler> _hfTaskHandler;
};

}  // namespace LinkdeckSession::Handsfree
