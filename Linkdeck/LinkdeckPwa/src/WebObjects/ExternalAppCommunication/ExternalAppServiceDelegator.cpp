#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"

#include "../Disk/UiContext.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

std::shared_ptr<ExternalAppServiceDelegator> ExternalAppServiceDelegator::Create() {
    return std::make_shared<ExternalAppServiceDelegator>(Disk::RequireSyncContext());
}

ExternalAppServiceDelegator::ExternalAppServiceDelegator() : ExternalAppServiceDelegator(Disk::RequireSyncContext()) {}

ExternalAppServiceDelegator::~ExternalAppServiceDelegator() {
    Dispose();
}

void ExternalAppServiceDelegator::Init(
    const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory,
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe) {
    if (!classFactory) throw plat::ArgumentNullException("classFactory");
    Dispose();
    requestHandler_ =
        classFactory
            ->Resolve<LinkdeckPwa::ExternalAppCommunication::ExternalAppServiceRequestHandler>();
    pipe_ = std::move(pipe);
    std::weak_ptr<ExternalAppServiceDelegator> weak = weak_from_this();
    delegatedToken_ = requestHandler_->DelegatedRequestReceived.Add(
        [weak](const std::shared_ptr<RequestWrapper>& request) {
            const auto self = weak.lock();
            if (!self) return;
            // Looked at on the UI thread only, where the page subscribes and dequeues.
            (void)self->syncContext_->TryPost([weak, request] {
                if (const auto alive = weak.lock()) alive->OnDelegatedRequestReceived(request);
            });
        });
}

void ExternalAppServiceDelegator::OnDelegatedRequestReceived(
    const std::shared_ptr<RequestWrapper>& request) {
    Logger::LogFunction();
    if (!AppServiceRequestReceived.HasHandlers()) {
        Logger::Log("App is not ready, adding message to pending queue");
        pendingAppServiceRequests_.push_back(request);
        return;
    }
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(AppServiceRequestReceived,
                                                                    *this, request);
}

std::vector<std::shared_ptr<RequestWrapper>>
ExternalAppServiceDelegator::DequeuePendingAppServiceRequests() {
    return std::exchange(pendingAppServiceRequests_, {});
}

plat::Task<std::shared_ptr<ObjectDictionary>> ExternalAppServiceDelegator::SendMessage(
    std::shared_ptr<ObjectDictionary> requestDict) {
    Logger::LogFunction();
    if (!requestDict) throw plat::ArgumentNullException("requestDict");
    const auto self = shared_from_this();
    co_await plat::SwitchTo(syncContext_);
    if (!self->pipe_) throw plat::InvalidOperationException("The delegator has no pipe.");
    std::exception_ptr failure;
    try {
        auto answer = co_await self->pipe_->SendMessageWithResult(requestDict->ToValueSet());
        co_return std::make_shared<ObjectDictionary>(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err,
                "ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure));
    std::rethrow_exception(failure);
}

void ExternalAppServiceDelegator::Dispose() {
    if (requestHandler_) requestHandler_->DelegatedRequestReceived.Remove(delegatedToken_);
    requestHandler_.reset();
}

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
