#include "BackgroundWork/Session.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckSession/WebObjects/SessionTeardownHelper.h"
#include "plat/Exception.h"

namespace BackgroundWork {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckSession::WebObjects::SessionTeardownHelper;

std::string FailureText() {
    return ExceptionUtils::ToStringNoStack(std::current_exception());
}

}  // namespace

Session::Session(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

std::shared_ptr<Session> Session::Create(plat::ioc::Resolver& resolver) {
    auto registry = resolver.Component<LinkdeckPwa::WebObjects::RegistryWrapper>("registry");
    Dependencies dependencies{
        [registry](const std::string& folder) { registry->Start(folder); },
        resolver.Component<LinkdeckSession::IWebObjectProvider>("webObjectProvider"),
        resolver.Component<JsContainer::IJsController>("jsController"),
        resolver.Component<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>("desktopProcessLauncher"),
        resolver.Component<Brindlewave::Ipc::IIpcConnectableDuplexPipe>("appServicePipe"),
        resolver.Component<Brindlewave::Ipc::IIpcServer>("ipcServer"),
        resolver.Component<LinkdeckPwa::WebObjects::App::AppSuspendHandler>("suspendHandler"),
        nullptr};
    return std::make_shared<Session>(std::move(dependencies));
}

plat::Task<void> Session::Start() {
    constexpr const char* kMember = "Start";
    Logger::LogFunction(kMember);
    dependencies_.registry(LinkdeckSession::ResourcesFixed::GetString(kRegistryFeaturesFolderPath));
    webObjects_ = dependencies_.webObjectProvider->Provide();
    co_await dependencies_.jsController->Start(*webObjects_);

    // The launch waits for the companion's app-service connection, which only this session
    // reports to it: the state changes are subscribed first, or the launch could only time out.
    std::weak_ptr<Session> weak = weak_from_this();
    appServiceRegistration_ = {dependencies_.appServicePipe->ConnectionStateChanged(), [weak](bool connected) {
                                   if (auto self = weak.lock()) {
                                       self->OnAppServiceStateChanged(connected);
                                   }
                               }};
    Logger::Log("Calling DesktopProcessLauncher.Launch", kMember);
    co_await dependencies_.launcher->LaunchAsync(std::string(kLaunchArgument));

    messageRegistration_ = {dependencies_.ipcServer->MessageReceived(), [weak](const plat::ValueSet& message) {
                                if (auto self = weak.lock()) {
                                    self->OnMessageReceived(message);
                                }
                            }};
    co_await dependencies_.ipcServer->Start();
}

void Session::OnMessageReceived(const plat::ValueSet& message) {
    auto controller = dependencies_.jsController;
    auto deliver = [controller, message]() { return controller->OnEvent(message); };
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(std::move(deliver), true);
}

void Session::OnAppServiceStateChanged(bool connected) {
    dependencies_.launcher->OnLaunched(connected);
}

plat::Task<void> Session::Stop() {
    constexpr const char* kMember = "Stop";
    const auto clock = dependencies_.clock ? dependencies_.clock : plat::DefaultClock();
    const auto started = clock->Now();
    Logger::Log("Enter", kMember);
    messageRegistration_.Reset();
    Logger::Log("before stopping ipc server", kMember);
    co_await dependencies_.ipcServer->Stop();
    Logger::Log("after stopping ipc server", kMember);
    appServiceRegistration_.Reset();
    // Ends a launch still waiting for the companion.
    dependencies_.launcher->OnLaunched(false);
    Logger::Log("post IDesktopProcessLauncher", kMember);
    co_await StopJs();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock->Now() - started);
    Logger::Log(fmt::format("Leave, Stop took {0}ms", took.count()), kMember);
}

plat::Task<void> Session::StopJs() {
    constexpr const char* kMember = "StopJs";
    Logger::Log("before js suspendhandler", kMember);
    bool scriptFailed = false;
    try {
        co_await dependencies_.suspendHandler->HandleSuspending(kSuspendTimeout, true);
    } catch (...) {
        Logger::Log(level_enum::err, "JS failed to perform service teardown. performing in container. " + FailureText(),
                    kMember);
        scriptFailed = true;
    }
    if (!scriptFailed) {
        Logger::Log("after js suspendhandler", kMember);
    }
    co_await DisconnectWebObjects();
    Logger::Log("before js halt", kMember);
    co_await dependencies_.jsController->Halt();
    Logger::Log("after js halt", kMember);
}

plat::Task<void> Session::DisconnectWebObjects() {
    if (!webObjects_) {
        co_return;
    }
    SessionTeardownHelper::SetSubscribables(*webObjects_, false);
    try {
        co_await Brindlewave::Tasks::TaskCancellationExtensions::TimeoutAfter(
            SessionTeardownHelper::DisconnectConnectables(*webObjects_), kDisconnectTimeout);
    } catch (const plat::TimeoutException&) {
        Logger::Log(level_enum::err, "timeout disconnecting connectables properly", "StopJs");
    } catch (...) {
        Logger::Log(level_enum::err, "failed disconnecting connectables: " + FailureText(), "StopJs");
    }
}

plat::Task<void> Session::Teardown() {
    Logger::Log("before stopping jscontroller", "Teardown");
    co_await dependencies_.jsController->Stop();
    Logger::Log("after stopping jscontroller", "Teardown");
}

}  // namespace BackgroundWork
