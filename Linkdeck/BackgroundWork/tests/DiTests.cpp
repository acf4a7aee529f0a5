#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppService/AppServiceTestSupport.h"
#include "BackgroundWork/Di/Installers.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/UI/IUiContext.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace {

using namespace Brindlewave::AppService::Testing;
using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::IAppServicePipe;
using Brindlewave::Background::BackgroundTaskKeeper;
using Brindlewave::DI::ClassContainer;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using BackgroundWork::Di::DesktopAppServiceInstaller;
using plat::ioc::Lifestyle;

// The session's rows the worker's installers rely on, with a keeper of its own that the
// app-service consumer must not take.
class SessionStandIn final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        container.Register(
            plat::ioc::Component<Brindlewave::AppService::SafeAppServiceConnection>().LifestyleTransient(),
            plat::ioc::Component<BackgroundTaskKeeper>());
    }
};

class WorkerContainerTest : public ::testing::Test {
protected:
    WorkerContainerTest() {
        // The session's rows go in first and are counted, so that before_ marks where the worker's
        // begin; swapping the two calls would make Added return the wrong part.
        ClassContainer::Register({std::make_shared<SessionStandIn>()});
        before_ = ClassContainer::Required()->Components().size();
        ClassContainer::Register({std::make_shared<BackgroundWork::Di::Installer>(),
                                  std::make_shared<DesktopAppServiceInstaller>()});
    }
    ~WorkerContainerTest() override {
        // Unregistering destroys the singletons, so it runs on the loop, while ui_ and bus_ still
        // exist.
        ui_.Run([] { ClassContainer::Unregister(); });
    }

    [[nodiscard]] std::vector<plat::ioc::ComponentModel> Added() const {
        // Kept in a local so that both iterators below come from the same list.
        auto all = ClassContainer::Required()->Components();
        return {all.begin() + static_cast<std::ptrdiff_t>(before_), all.end()};
    }

    // Built before bus_ and before the constructor body registers anything, so the loop is there
    // for everything that follows.
    UiLoop ui_;
    BusWithProvider bus_;
    std::size_t before_ = 0;
};

TEST_F(WorkerContainerTest, OrderNamesAndLifestyles) {
    struct Row {
        const char* name;
        bool isDefault;
        Lifestyle lifestyle;
    };
    // Order counts, since rows are compared by index. Only the pipe and the consumer are defaults;
    // "background.task" is not, so a keeper resolved without a name stays the session's.
    const Row expected[] = {
        // Installer
        {"BackgroundWork.Session", false, Lifestyle::Singleton},
        {"BackgroundWork.JsContainer.JsController", false, Lifestyle::Singleton},
        {"BackgroundWork.JsContainer.BackgroundMessageProcessor", false, Lifestyle::Singleton},
        {"LinkdeckSession.Notifications.IPushNotificationHandler", false, Lifestyle::Singleton},
        {"LinkdeckSession.Notifications.INotificationActivationHandler", false, Lifestyle::Singleton},
        {"LinkdeckSession.UI.HeadlessUiContext", false, Lifestyle::Singleton},
        {"LinkdeckSession.Ipc.Logic.StreamIpcServer", false, Lifestyle::Singleton},
        {"LinkdeckSession.Ipc.Impl.NamedPipeServerAllocator", false, Lifestyle::Transient},
        {"LinkdeckSession.Ipc.Impl.JsonIpcSerialization", false, Lifestyle::Transient},
        {"LinkdeckSession.Ipc.Impl.BgTaskNamedPipeServerValidator", false, Lifestyle::Singleton},
        // DesktopAppServiceInstaller
        {"background.task", false, Lifestyle::Singleton},
        {"Brindlewave.Ipc.AsyncIpcMessageCoder", false, Lifestyle::Singleton},
        {"Brindlewave.Tasks.PendingTasksStore", false, Lifestyle::Transient},
        {"appservice.background.desktop", false, Lifestyle::Singleton},
        {"Brindlewave.Ipc.AsyncIpcPipe", true, Lifestyle::Singleton},
        {"Brindlewave.AppService.AppServiceConsumer", true, Lifestyle::Singleton},
        {"BackgroundWork.AppService.DesktopAppServiceStarter", false, Lifestyle::Singleton},
    };
    const auto rows = Added();
    // Stops the test on a different count, as the loop would otherwise index past the end of
    // expected.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].Name(), expected[i].name);
        EXPECT_EQ(rows[i].IsDefault(), expected[i].isDefault);
        EXPECT_EQ(rows[i].GetLifestyle(), expected[i].lifestyle);
    }
    // Without a window the context resolved by interface must be the headless one, which reports
    // none open.
    EXPECT_FALSE(ClassContainer::Resolve<LinkdeckSession::UI::IUiContext>()->IsWindowOpen());
}

// The consumer binds activations to the worker's pipe and keeps their task with the
// "background.task" keeper: releasing that keeper lets the connection go.
TEST_F(WorkerContainerTest, ConsumerBindsThePipeAndTheNamedKeeper) {
    const auto container = ClassContainer::Required();
    // By name this gives the app-service pipe, by type alone the asynchronous pipe. Both are
    // checked because the second has to follow the connection of the first.
    const auto pipe = container->Resolve<IAppServicePipe>("appservice.background.desktop");
    const auto asyncPipe = container->Resolve<IIpcConnectableDuplexPipe>();
    // The tray icon's handler and the other companion-facing objects take it by this type.
    EXPECT_EQ(std::dynamic_pointer_cast<IIpcConnectableDuplexPipe>(container->Resolve<Brindlewave::Ipc::IIpcDuplexPipe>()),
              asyncPipe);

    auto [client, activation] = bus_.Connect();
    // Consumed on the loop, so the consumer's later clean-up also returns to it and can be waited
    // for there.
    ui_.Run([&] {
        container->Resolve<AppServiceConsumer>()->ConsumeAppService(activation.instance,
                                                                     activation.details);
    });
    EXPECT_TRUE(pipe->IsConnected());
    EXPECT_TRUE(asyncPipe->IsConnected());

    // The session's own keeper holds nothing of it.
    Await(container->Resolve<BackgroundTaskKeeper>()->Release());
    // An empty call lets work already queued on the loop finish; without it the check could pass
    // before a wrong disconnect had run.
    ui_.Run([] {});
    EXPECT_TRUE(pipe->IsConnected());

    // The same step with the named keeper: this one ends the activation's task, and both pipes
    // then report the loss.
    Await(container->Resolve<BackgroundTaskKeeper>("background.task")->Release());
    ui_.Run([] {});  // the consumer lets the pipe go on its own context
    EXPECT_FALSE(pipe->IsConnected());
    EXPECT_FALSE(asyncPipe->IsConnected());
}

}  // namespace
