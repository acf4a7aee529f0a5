#include "BackgroundWork/AppService/DesktopAppServiceStarter.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/AppServiceError.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackageFacts.h"

namespace BackgroundWork::AppService {
namespace {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::UiCommon::Logger;

DesktopAppServiceStarter::Dependencies Checked(DesktopAppServiceStarter::Dependencies dependencies) {
    if (!dependencies.router || !dependencies.consumer || !dependencies.pipe || !dependencies.teardownListener ||
        !dependencies.logLevelNotifier || !dependencies.handsfreeUiProxy) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
    if (dependencies.trustedFamilyName.empty()) {
        dependencies.trustedFamilyName = std::string(plat::appmodel::PackageFamilyName());
    }
    return dependencies;
}

}  // namespace

DesktopAppServiceStarter::DesktopAppServiceStarter(Dependencies dependencies)
    : dependencies_(Checked(std::move(dependencies))) {}

std::shared_ptr<DesktopAppServiceStarter> DesktopAppServiceStarter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<DesktopAppServiceStarter>(Dependencies{
        resolver.Component<AppServiceConsumerRouter>("router"),
        resolver.Component<AppServiceConsumer>("consumer"),
        resolver.Component<Brindlewave::Ipc::IIpcConnectableDuplexPipe>("pipe"),
        TeardownRequestListener::Instance(),
        resolver.Component<LinkdeckSession::Log::LogLevelNotifier>("logLevelNotifier"),
        resolver.Component<LinkdeckSession::Handsfree::HandsfreeUiProxy>("handsfreeUiProxy"),
        {}});
}

void DesktopAppServiceStarter::Register() {
    auto consumer = dependencies_.consumer;
    auto bind = [consumer](auto taskInstance, auto details) {
        consumer->ConsumeAppService(std::move(taskInstance), std::move(details));
    };
    try {
        // The family name is a list of one, never none: the router takes none as any caller.
        dependencies_.router->Register(std::string(ServiceName), dependencies_.trustedFamilyName, std::move(bind));
    } catch (const Brindlewave::AppService::AppServiceException& error) {
        if (error.Error() != Brindlewave::AppService::AppServiceError::AlreadyRegistered) {
            throw;
        }
        Logger::Log("already registerd", "Register");
    }
}

void DesktopAppServiceStarter::Start() {
    Logger::LogFunction("Start");
}

void DesktopAppServiceStarter::UpdatePipeServices() {
    Logger::LogFunction("UpdatePipeServices");
    dependencies_.teardownListener->SetPipe(dependencies_.pipe);
    dependencies_.logLevelNotifier->SetPipe(dependencies_.pipe);
    dependencies_.handsfreeUiProxy->SetPipe(dependencies_.pipe);
}

}  // namespace BackgroundWork::AppService
