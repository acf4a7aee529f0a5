#include "LinkdeckSession/Handsfree/HandsfreeTaskRouter.h"

#include <utility>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Handsfree {

using Brindlewave::UiCommon::Logger;

HandsfreeTaskRouter::HandsfreeTaskRouter(
    std::shared_ptr<UI::IUiContext> uiContext,
    std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
    std::shared_ptr<HandsfreeTaskHandler> hfTaskHandler)
    : _uiContext(std::move(uiContext)),
      _backgroundManager(std::move(backgroundManager)),
      _hfTaskHandler(std::move(hfTaskHandler)) {
    if (!_uiContext || !_backgroundManager || !_hfTaskHandler) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<HandsfreeTaskRouter> HandsfreeTaskRouter::Create(plat::ioc::Resolver& resolver) {
    auto uiContext = resolver.Component<UI::IUiContext>("uiContext");
    auto backgroundManager = resolver.Component<Background::IBackgroundTaskController>("backgroundManager");
    return std::make_shared<HandsfreeTaskRouter>(std::move(uiContext), std::move(backgroundManager),
                                                 resolver.Component<HandsfreeTaskHandler>("hfTaskHandler"));
}

plat::Task<void> HandsfreeTaskRouter::HandlePhoneActivation() {
    Logger::LogFunction("HandlePhoneActivation");
    if (_uiContext->IsWindowOpen()) {
        co_await _hfTaskHandler->HandlePhoneActivation();
        co_return;
    }
    co_await DispatchToBg();
}

plat::Task<void> HandsfreeTaskRouter::DispatchToBg() {
    Logger::LogFunction("DispatchToBg");
    plat::ValueSet message;
    message.Insert(std::string(kTypeKey), kPhoneActivation);
    co_await _backgroundManager->Send(std::move(message));
}

}  // namespace LinkdeckSession::Handsfree
