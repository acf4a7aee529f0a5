/*
 * Builds the worker's dependency container from the real installers and checks that its main
 * components can be resolved. The fixture replaces the process-wide build configuration, fills the
 * container in the bootstrap's order and puts in-memory or simulated parts where the host would be
 * needed. Resolution and the final unregistering both run on the fixture's UI loop.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppService/AppServiceTestSupport.h"
#include "BackgroundWork/AppService/DesktopAppServiceStarter.h"
#include "BackgroundWork/Di/Installers.h"
#include "BackgroundWork/ISession.h"
#include "BackgroundWork/JsContainer/BackgroundMessageProcessor.h"
#include "BackgroundWork/JsContainer/IJsController.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Patterns/Singleton.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/ioc/Component.h"
#include "plat/ManualLoop.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/devices/InMemoryDeviceStore.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"
#include "plat/registry/InMemoryRegistry.h"

namespace {

using Brindlewave::DI::ClassContainer;

// The worker's container as its bootstrap builds it: the session's installers, then the
// worker's two, with the host's registry and companion launcher in memory and a simulated phone line.
class FullWorkerContainerTest : public testing::Test {
protected:
    // The members are built before this body runs, so the scoped settings, Bluetooth dispatcher
    // and phone line are in place when the installers are registered.
    FullWorkerContainerTest() {
        auto config = std::make_shared<LinkdeckSession::Configuration::BuildConfig>();
        // The flavour is read from the current instance, so this has to come before SetInstance()
        // replaces it.
        config->Init(LinkdeckSession::Configuration::BuildConfig::Instance()->CurrentFlavor(), true, "", true);
        Brindlewave::Patterns::Singleton<LinkdeckSession::Configuration::BuildConfig>::SetInstance(std::move(config));
        // What the window process stores before it starts the worker.
        LinkdeckSession::LocalSettings::BuildConfigurationSettings().SetUrl("https://app.invalid/");
        // The container is process-wide, so whatever an earlier test left is dropped before the
        // session's installers go in.
        ClassContainer::Unregister();
        ClassContainer::Register(LinkdeckSession::Container::Installers::All());
        ClassContainer::Required()->Register(plat::ioc::Component<plat::registry::IRegistry>().UsingFactory(
            [](plat::ioc::Resolver&) { return std::make_shared<plat::registry::InMemoryRegistry>(); }));
        // Registered under the interface, so a component that asks for the launcher gets the
        // in-memory one.
        ClassContainer::Required()->Register(
            plat::ioc::Component<plat::appmodel::InMemoryFullTrustProcessLauncher>()
                .For<plat::appmodel::IFullTrustProcessLauncher>());
        ClassContainer::Register({std::make_shared<BackgroundWork::Di::Installer>(),
                                  std::make_shared<BackgroundWork::Di::DesktopAppServiceInstaller>()});
    }
    // This body runs before the members are destroyed, so the container goes while the settings,
    // the dispatcher and the phone line still exist.
    ~FullWorkerContainerTest() override {
        ui_.Run([] { ClassContainer::Unregister(); });
        // The singleton outlives the test, so a new default configuration takes the place of the
        // one set up above. The instance from before the test is not restored.
        Brindlewave::Patterns::Singleton<LinkdeckSession::Configuration::BuildConfig>::SetInstance(
            std::make_shared<LinkdeckSession::Configuration::BuildConfig>());
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    plat::appmodel::ScopedLocalSettings settings_;
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bluetooth_{
        std::make_shared<Brindlewave::Threading::DirectDispatcher>()};
    // Declared before the phone line platform, which is created with this loop and shares it with
    // the device store.
    std::shared_ptr<plat::ManualLoop> lineLoop_ = plat::ManualLoop::Create();
    plat::phoneline::ScopedPhoneLinePlatform lines_{plat::phoneline::sim::SimPhoneLinePlatform::Create(
        {lineLoop_, plat::devices::InMemoryDeviceStore::Create(lineLoop_), nullptr})};
    Brindlewave::AppService::Testing::UiLoop ui_;
};

// Every dependency the worker's own components name is found, on the main thread (the feature
// watch needs a context).
TEST_F(FullWorkerContainerTest, TheWorkersComponentsResolve) {
    ui_.Run([] {
        // These checks are not fatal, so one component that fails to resolve does not hide the
        // result for the others. The resolved objects are dropped at once, as only the lookup
        // matters.
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::JsContainer::BackgroundMessageProcessor>());
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::JsContainer::IJsController>());
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::AppService::DesktopAppServiceStarter>());
        // As the app-service entry point asks for it.
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::AppService::IDesktopAppServiceStarter>());
        // Asked for by interface, so this also covers the mapping from ISession to its
        // implementation.
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::ISession>());
    });
}

}  // namespace
