// The start-up chain's steps over the process's components. Each step resolves what it uses
// when it runs, so the chain holds nothing of the container and a component missing from a
// composition fails only its own step.

#include <memory>
#include <string>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/AppService/DesktopAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReceivers.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReconnector.h"
#include "LinkdeckUniversalClient/AppService/ExternalAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/LifeCycleAppServiceStarter.h"
#include "LinkdeckUniversalClient/Background/IFgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/ITaskRegistrator.h"
#include "LinkdeckUniversalClient/LifeCycle/CompanionPipeWiring.h"
#include "LinkdeckUniversalClient/LifeCycle/ExtendedExecution.h"
#include "LinkdeckUniversalClient/LifeCycle/ForegroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IUiInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/MainDispatcherInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/StorageInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/TaskActivator.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::DI::ClassContainer;
using Brindlewave::Threading::DedicatedDispatcher;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::App::AppSuspendHandler;

namespace {

// Where the administrator's feature switches live, below the policy key.
constexpr std::string_view kRegistryFeaturesFolderPath = "RegistryFeaturesFolderPath";

// Asks BuildConfig at each call, so ConfigInitializer::Init, which sets the flavor there, has to
// run before the steps that use this.
bool HasFeature(Feature feature) {
    return LinkdeckSession::Configuration::BuildConfig::Instance()->HasFeature(feature);
}

plat::Task<void> RegisterTriggerTasks() {
    const auto registrator = ClassContainer::Resolve<Background::ITaskRegistrator>();
    // The two registrations run in sequence; if the first throws, the common tasks are not
    // registered and the step counts as failed.
    co_await registrator->RegisterForegroundTriggerTasks();
    co_await registrator->RegisterCommonTriggerTasks();
}

// Gathers the components that need the companion's pipe and registers them as its receivers, then
// ties the companion's quit request to the app's exit.
void WireCompanionPipes() {
    // The third member, the hands-free proxy, starts as null, which AddPipeReceivers takes as a
    // sign to register no callback for it.
    CompanionPipeWiring::Receivers components{
        ClassContainer::Resolve<LinkdeckSession::Log::LogLevelNotifier>(),
        ClassContainer::Resolve<LinkdeckPwa::WebObjects::OS::ISystemEventNotifier>(), nullptr};
    // The hands-free proxy exists only in a build with hands-free calling.
    if (HasFeature(Feature::Handsfree)) {
        components.handsfreeUi = ClassContainer::Resolve<LinkdeckSession::Handsfree::HandsfreeUiProxy>();
    }
    CompanionPipeWiring::AddPipeReceivers(*ClassContainer::Resolve<AppService::DesktopPipeReceivers>(), components);
    (void)CompanionPipeWiring::QuitAppOnRequest(*ClassContainer::Resolve<LifeCyclePipeHandler>());
}

// Starts the services that other processes connect to. The companion's part and the external one
// depend on separate features, so a build can have either, both or neither.
void StartAppServices() {
    if (HasFeature(Feature::DesktopProcess)) {
        // Before the desktop starter hands the pipe on.
        WireCompanionPipes();
        // The life-cycle service starts ahead of the desktop one; both come after the wiring
        // above, so the receivers are in place when a pipe arrives.
        ClassContainer::Resolve<AppService::LifeCycleAppServiceStarter>()->Start();
        ClassContainer::Resolve<AppService::DesktopAppServiceStarter>()->Start();
        // Built now, it follows the companion's connection from here on.
        (void)ClassContainer::Resolve<AppService::DesktopPipeReconnector>();
    }
    // Outside the block above on purpose of the flags: this service does not need the companion.
    if (HasFeature(Feature::ExternalAppServiceProvider)) {
        ClassContainer::Resolve<AppService::ExternalAppServiceStarter>()->Start();
    }
}

// Without the desktop process there is no companion to tell, and the task completes without
// launching anything.
plat::Task<void> TellCompanionToQuit() {
    if (!HasFeature(Feature::DesktopProcess)) {
        co_return;
    }
    using LinkdeckSession::DesktopProcess::DesktopProcessLauncher;
    // The quit order travels as a launch parameter of the desktop process, not as a pipe message,
    // so this step does not need a connected pipe.
    co_await ClassContainer::Resolve<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>()->LaunchAsync(
        std::string(DesktopProcessLauncher::PARAMETER_GROUPID_QUIT));
}

// Tests the same feature as StartAppServices, so a build without the companion does not resolve a
// reconnector merely to dispose of it. TearDown has to call this before the container is
// destroyed, because the reconnector is resolved here.
void DisposeReconnector() {
    if (HasFeature(Feature::DesktopProcess)) {
        ClassContainer::Resolve<AppService::DesktopPipeReconnector>()->Dispose();
    }
}

// The Bluetooth thread and, where it has a thread of its own, the main dispatcher.
ForegroundInitializer::Dispatchers DedicatedDispatchers() {
    ForegroundInitializer::Dispatchers dispatchers;
    const auto add = [&dispatchers](const std::shared_ptr<Brindlewave::Threading::IDispatcher>& dispatcher) {
        // Gives null for a null dispatcher or one that is not a DedicatedDispatcher; such a
        // dispatcher is left out, and teardown does not try to quit it.
        auto dedicated = std::dynamic_pointer_cast<DedicatedDispatcher>(dispatcher);
        // Keeps a dispatcher that serves both roles from being quit twice: if both calls pass D,
        // the first gives [D] and the second finds D at the front and adds nothing. Comparing with
        // the front is enough for two calls; a third source would need a search of the whole list.
        if (dedicated && (dispatchers.empty() || dispatchers.front() != dedicated)) {
            dispatchers.push_back(std::move(dedicated));
        }
    };
    // The order here is the order in which QuitDispatchers stops them: Bluetooth first, main
    // dispatcher second.
    add(Brindlewave::Bluetooth::Threading::BtThreading::Dispatcher());
    add(Brindlewave::Threading::MainThreadDispatcher::Dispatcher());
    return dispatchers;
}

}  // namespace

// Builds the production set of steps; the constructor accepts any other set. The order of the
// assignments has no effect, as Init, Suspend, Resume and TearDown decide when a step runs.
ForegroundInitializer::Steps ForegroundInitializer::ContainerSteps() {
    Steps steps;
    // The resolved pointer is a temporary of this lambda; Request holds its own shared pointer
    // while it waits.
    steps.requestExtendedExecution = [] { return ClassContainer::Resolve<ExtendedExecution>()->Request(); };
    steps.initStorage = [] { ClassContainer::Resolve<StorageInitializer>()->Init(); };
    // The result tells whether a dispatcher was created now or already existed; either way one is
    // in place, so it is ignored.
    steps.initMainDispatcher = [] { (void)MainDispatcherInitializer::EnsureCoreThreadDispatcher(); };
    steps.initUi = [] { return ClassContainer::Resolve<IUiInitializer>()->Init(); };
    steps.startRegistry = [] {
        // The folder path comes from the fixed resources, looked up by the key above.
        ClassContainer::Resolve<LinkdeckPwa::WebObjects::RegistryWrapper>()->Start(
            LinkdeckSession::ResourcesFixed::GetString(kRegistryFeaturesFolderPath));
    };
    steps.disableWelcomeToast = [] { LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator().Disable(); };
    steps.startAppServices = &StartAppServices;
    steps.registerTriggerTasks = &RegisterTriggerTasks;
    // Push and toast handlers form one step: if the toast part throws, a repeated Init runs the
    // push part again as well.
    steps.initTaskHandlers = [] {
        const auto activator = ClassContainer::Resolve<TaskActivator>();
        activator->InitPushHandlers();
        activator->InitToastHandlers();
    };
    // Ends the start-up chain, so the UI, the app services and the task handlers have been set up
    // before the switch is awaited.
    steps.switchToForeground = [] {
        return ClassContainer::Resolve<Background::IFgBgSwitcher>()->WaitForSwitchToFgAndLaunchDekstopProcess();
    };
    // The time budget given to Suspend is passed through unchanged.
    steps.suspend = [](plat::Duration budget) {
        return ClassContainer::Resolve<AppSuspendHandler>()->HandleSuspending(budget, true);
    };
    steps.resume = [] { return ClassContainer::Resolve<AppSuspendHandler>()->HandleResuming(); };
    // Resolves the same interface as initUi, so one component type handles both building the UI
    // and taking it down.
    steps.tearDownUi = [] { return ClassContainer::Resolve<IUiInitializer>()->TearDown(); };
    // Used when the app is torn down without quitting; tellCompanionToQuit is its counterpart for
    // a real quit.
    steps.startBackgroundTask = [] { return ClassContainer::Resolve<Background::IFgBgSwitcher>()->StartBackgroundTask(); };
    steps.tellCompanionToQuit = &TellCompanionToQuit;
    steps.disposeReconnector = &DisposeReconnector;
    // Reads the dispatchers from static accessors and not from the container, which is why
    // TearDown can still call it after the container is destroyed.
    steps.dedicatedDispatchers = &DedicatedDispatchers;
    return steps;
}

}  // namespace LinkdeckUniversalClient::LifeCycle
