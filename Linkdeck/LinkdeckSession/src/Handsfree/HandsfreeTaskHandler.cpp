#include "LinkdeckSession/Handsfree/HandsfreeTaskHandler.h"

#include <utility>

#include "plat/Exception.h"

namespace LinkdeckSession::Handsfree {

HandsfreeTaskHandler::HandsfreeTaskHandler(std::shared_ptr<IPhoneCallActivationTarget> hfService)
    : _hfService(std::move(hfService)) {
    if (!_hfService) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'hfService')");
    }
}

std::shared_ptr<HandsfreeTaskHandler> HandsfreeTaskHandler::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<HandsfreeTaskHandler>(
        resolver.Component<IPhoneCallActivationTarget>("hfService"));
}

plat::Task<void> HandsfreeTaskHandler::HandlePhoneActivation() {
    return _hfService->OnPhoneCallActivated();
}

}  // namespace LinkdeckSession::Handsfree
