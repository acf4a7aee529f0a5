#pragma once

// Listens on the app service other apps call: answers what the native side knows (the
// protocol version, where received files are stored) and hands the rest (sending files or a
// note to the phone) to whoever subscribes DelegatedRequestReceived, which answers later.
// Requests arrive on the pipe's thread and are handled there; each native answer is awaited
// before the request's handling ends. The pipe is the app-service pipe itself: callers send
// {"Command": ...} and read the app-service answer.

#include <memory>
#include <string>

#include "Common/Factory/IClassFactory.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckPwa/ExternalAppCommunication/AppServiceRequestWrapper.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "plat/Event.h"

namespace LinkdeckPwa::ExternalAppCommunication {

class ExternalAppServiceRequestHandler : public std::enable_shared_from_this<ExternalAppServiceRequestHandler> {
public:
    ExternalAppServiceRequestHandler() = default;
    ~ExternalAppServiceRequestHandler();
    ExternalAppServiceRequestHandler(const ExternalAppServiceRequestHandler&) = delete;
    ExternalAppServiceRequestHandler& operator=(const ExternalAppServiceRequestHandler&) = delete;

    // Resolves the downloads-folder provider from `classFactory` and starts listening.
    void Init(const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory,
              std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe, std::string apiVersion);

    plat::Event<const std::shared_ptr<AppServiceRequestWrapper>&> DelegatedRequestReceived;

private:
    static plat::FireAndForget Handle(std::weak_ptr<ExternalAppServiceRequestHandler> weak,
                                      std::shared_ptr<AppServiceRequestWrapper> request);
    plat::Task<void> Delegate(std::shared_ptr<AppServiceRequestWrapper> request, const std::string& command);

    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe_;
    plat::EventToken messageToken_;
    std::string apiVersion_;
    std::shared_ptr<WebObjects::Disk::UserSelectedDownloadsFolderPathProvider> downloadsFolderPathProvider_;
};

}  // namespace LinkdeckPwa::ExternalAppCommunication
