#pragma once

// The page's side of requests from other apps ("AppServiceRequestDelegator" to script): the
// requests the native side delegates reach the page as AppServiceRequestReceived, or wait in a
// queue while the page is not listening; the page also sends its own messages on the same
// pipe. Made on the UI thread (it captures the context there); every delegated request is
// moved to that thread before the subscription is looked at, so the queue is only touched
// there and a request that comes just after the page subscribed is raised, not queued.

#include <memory>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckPwa/ExternalAppCommunication/ExternalAppServiceRequestHandler.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"
#include "plat/SyncContext.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {

using RequestWrapper = LinkdeckPwa::ExternalAppCommunication::AppServiceRequestWrapper;

class ExternalAppServiceDelegator
    : public CommonComponent::Subscribable,
      public std::enable_shared_from_this<ExternalAppServiceDelegator> {
public:
    // On the UI thread (else InvalidOperationException).
    [[nodiscard]] static std::shared_ptr<ExternalAppServiceDelegator> Create();
    // On the UI thread (script's `new`).
    ExternalAppServiceDelegator();
    explicit ExternalAppServiceDelegator(std::shared_ptr<plat::SyncContext> syncContext)
        : syncContext_(std::move(syncContext)) {}
    ~ExternalAppServiceDelegator() override;

    void Init(const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory,
              std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe);
    // UI thread: the queued requests, oldest first; the queue is then empty.
    [[nodiscard]] std::vector<std::shared_ptr<RequestWrapper>> DequeuePendingAppServiceRequests();
    // The other app's answer as a dictionary.
    plat::Task<std::shared_ptr<ObjectDictionary>> SendMessage(
        std::shared_ptr<ObjectDictionary> requestDict);
    void Dispose();

    plat::Event<std::shared_ptr<RequestWrapper>> AppServiceRequestReceived;

private:
    void OnDelegatedRequestReceived(const std::shared_ptr<RequestWrapper>& request);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    std::shared_ptr<LinkdeckPwa::ExternalAppCommunication::ExternalAppServiceRequestHandler>
        requestHandler_;
    plat::EventToken delegatedToken_;
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe_;
    // UI thread only.
    std::vector<std::shared_ptr<RequestWrapper>> pendingAppServiceRequests_;
};

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
