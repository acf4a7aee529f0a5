/*
 * Runs three app-service starters against an in-memory bus and checks which callers reach the pipe
 * behind each service. A test offers a service, starts its starter and connects clients under
 * chosen caller names; the bus passes each activation to the router, which serves or refuses it.
 * The life-cycle and desktop services are given the app's own package name as the accepted caller,
 * while the external one takes its list from a string resource. Closings and cancellations arrive
 * through wait queues, so a test can block until they happen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AppService/AppServiceTestSupport.h"
#include "DesktopCompanionFakes.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/AppService/DesktopAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/ExternalAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/LifeCycleAppServiceStarter.h"
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"
#include "plat/appmodel/ResourceLoader.h"

namespace LinkdeckUniversalClient::AppService {
namespace {

using namespace std::chrono_literals;
using namespace Brindlewave::AppService::Testing;
using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::AppService::AppServicePipe;
using Brindlewave::Background::BackgroundTaskKeeper;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Testing::RecordingLogger;
using Brindlewave::Testing::ScopedLoggerImpl;
using Brindlewave::UiCommon::level_enum;
using plat::appmodel::AppServiceClosedStatus;
using plat::appmodel::AppServiceConnectionStatus;
using plat::appmodel::AppServiceResponseStatus;
using plat::appmodel::BackgroundTaskCancellationReason;
using Testing::CountingLauncher;

// A caller that is neither the app itself nor on the partner list used below.
constexpr auto kStranger = "Somebody.Else_1";

// One app service offered on an in-memory bus through the router, as the window process does:
// each activation goes to the router, which hands it on or refuses it.
class StarterTest : public ::testing::Test {
protected:
    // Offers `service`; the test watches each activation's cancellation after the router ran.
    void Offer(std::string_view service) {
        // The callback reads router_ when an activation arrives, not when Offer is called, so an
        // activation goes to whichever router the fixture holds at that time.
        bus_->RegisterProvider(kApp, std::string(service), [this](auto instance) {
            auto details = std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                instance->TriggerDetails());
            router_->HandleAppServiceActivation(instance, std::move(details));
            (void)instance->Canceled().Add(
                [canceled = canceled_](const auto&, BackgroundTaskCancellationReason reason) {
                    // The queue is captured by shared pointer rather than through the fixture, so
                    // a late cancellation still has a valid place to go.
                    canceled->Push(reason);
                });
        });
    }

    // A client of `service` whose caller is `caller`; records how it was closed.
    struct Client {
        std::shared_ptr<plat::appmodel::IAppServiceConnection> connection;
        // Shared because the close handler keeps its own reference: the Client is returned by
        // value, and handler and copy must use the same queue.
        std::shared_ptr<WaitQueue<AppServiceClosedStatus>> closed =
            std::make_shared<WaitQueue<AppServiceClosedStatus>>();
    };
    Client Connect(std::string_view service, std::string caller) {
        Client client{bus_->CreateConnection(std::move(caller))};
        client.connection->SetAppServiceName(std::string(service));
        client.connection->SetPackageFamilyName(kApp);
        (void)client.connection->AddRequestReceived([](const auto&) {});
        (void)client.connection->AddServiceClosed(
            [closed = client.closed](AppServiceClosedStatus status) { closed->Push(status); });
        // Opening succeeds even for a caller that is refused; the refusal shows up afterwards as a
        // closed connection. The handlers are therefore added before this call, so that an
        // immediate close is not missed.
        EXPECT_EQ(Await(client.connection->OpenAsync()), AppServiceConnectionStatus::Success);
        // Lets the work queued on the bus finish, so the router has dealt with the activation
        // before the caller checks the pipe.
        Await(bus_->Flush());
        return client;
    }

    std::shared_ptr<AppServicePipe> MakePipe() {
        return std::make_shared<AppServicePipe>(std::make_shared<ConnectionFactory>());
    }
    std::shared_ptr<AppServiceConsumer> MakeConsumer(const std::shared_ptr<AppServicePipe>& pipe) {
        // The consumer is created on the UI loop. Capturing by reference is fine because Run hands
        // back the lambda's result, so the pipe outlives the call.
        return ui_.Run([&] { return AppServiceConsumer::Create(pipe, std::make_shared<BackgroundTaskKeeper>()); });
    }

    std::shared_ptr<RecordingLogger> logger_ = std::make_shared<RecordingLogger>();
    ScopedLoggerImpl scopedLogger_{logger_};
    UiLoop ui_;
    std::shared_ptr<AppServiceConsumerRouter> router_ = std::make_shared<AppServiceConsumerRouter>();
    std::shared_ptr<WaitQueue<BackgroundTaskCancellationReason>> canceled_ =
        std::make_shared<WaitQueue<BackgroundTaskCancellationReason>>();
    // Declared last and so destroyed first, while the router that its provider callback reaches
    // through the fixture still exists.
    std::shared_ptr<plat::appmodel::AppServiceBus> bus_ = plat::appmodel::AppServiceBus::Create();
};

// A message counts as a quit request when both its class and its command match; the default class
// is the matching one, and a test passes another to have the message ignored.
plat::ValueSet LifeCycleMessage(std::string command, std::string messageClass = "LifeCycle") {
    plat::ValueSet message;
    message.Insert("class", std::move(messageClass));
    message.Insert("command", std::move(command));
    return message;
}

TEST_F(StarterTest, OnlyTheAppItselfCanAskTheLifeCycleServiceToQuit) {
    const auto pipe = MakePipe();
    const auto handler = std::make_shared<LifeCycle::LifeCyclePipeHandler>(pipe);
    std::atomic<int> quits{0};
    (void)handler->QuitRequested().Add([&] { ++quits; });
    LifeCycleAppServiceStarter starter(router_, MakeConsumer(pipe), handler, kApp);
    Offer(LifeCycleAppServiceStarter::ServiceName);
    starter.Start();

    auto stranger = Connect(LifeCycleAppServiceStarter::ServiceName, kStranger);
    EXPECT_EQ(stranger.closed->Next(), AppServiceClosedStatus::Completed) << "refused at once";
    // Sending on the refused connection must come back with a failure instead of waiting for an
    // answer.
    EXPECT_EQ(Await(stranger.connection->SendMessageAsync(LifeCycleMessage("quit"))).Status,
              AppServiceResponseStatus::Failure);
    EXPECT_TRUE(Logged(*logger_, level_enum::err, "invalid connection"));
    EXPECT_FALSE(pipe->IsConnected());

    auto app = Connect(LifeCycleAppServiceStarter::ServiceName, kApp);
    EXPECT_TRUE(pipe->IsConnected());
    // Of these three messages, the first has an unknown command and is logged, the second has the
    // right command but the wrong class, and the third matches on both. The counter therefore ends
    // at 1.
    for (const auto& message : {LifeCycleMessage("restart"), LifeCycleMessage("quit", "Other"),
                                LifeCycleMessage("quit")}) {
        (void)Await(app.connection->SendMessageAsync(message));
    }
    EXPECT_EQ(quits.load(), 1) << "only the life-cycle class's quit counts";
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "Unexpected command restart"));
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "command=quit"));

    // A second Start must not subscribe again. One more quit then takes the counter from 1 to 2,
    // where a doubled subscription would take it to 3.
    starter.Start();
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "already registerd"));
    (void)Await(app.connection->SendMessageAsync(LifeCycleMessage("quit")));
    EXPECT_EQ(quits.load(), 2) << "listening twice still raises once per message";
}

TEST_F(StarterTest, TheDesktopServiceFeedsTheReceiversAndTheReconnector) {
    const auto pipe = MakePipe();
    const auto clock = std::make_shared<plat::ManualClock>();
    const auto launcher = std::make_shared<CountingLauncher>();
    const auto reconnector = DesktopPipeReconnector::Create(pipe, launcher, clock);
    const auto receivers = std::make_shared<DesktopPipeReceivers>();
    // Sized up front because the lambdas below keep references to the elements; growing the vector
    // later could move them and leave those references dangling.
    std::vector<std::shared_ptr<IIpcConnectableDuplexPipe>> handed(2);
    for (auto& slot : handed) {
        receivers->Add([&slot](const auto& given) { slot = given; });
    }
    DesktopAppServiceStarter starter(router_, MakeConsumer(pipe), reconnector, pipe, receivers, kApp);
    Offer(DesktopAppServiceStarter::ServiceName);
    starter.Start();
    // Start alone hands the pipe to both receivers, before any client has connected.
    EXPECT_EQ(handed[0], pipe);
    EXPECT_EQ(handed[1], pipe);
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "Pipe set"));
    // A null pipe is logged but not passed on, so the receivers keep the pipe they already have.
    starter.UpdatePipeServices(nullptr);
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "Pipe not set"));
    EXPECT_EQ(handed[0], pipe);

    auto stranger = Connect(DesktopAppServiceStarter::ServiceName, kStranger);
    EXPECT_EQ(stranger.closed->Next(), AppServiceClosedStatus::Completed);
    // A refused caller must not count as the companion: the reconnector still sees no connection.
    EXPECT_FALSE(reconnector->IsConnected());

    auto companion = Connect(DesktopAppServiceStarter::ServiceName, kApp);
    EXPECT_TRUE(reconnector->IsConnected());
    // The companion goes away: the platform cancels the connection's task, which the
    // reconnector watches, and the companion is started again after the delay.
    companion.connection->Close();
    // Blocks until the cancellation has arrived. The clock may be advanced only after that,
    // because time that passes before the reconnector begins its wait would not count towards the
    // delay.
    EXPECT_EQ(canceled_->Next(), BackgroundTaskCancellationReason::ResourceRevocation);
    EXPECT_EQ(reconnector->get_DisconnectionReason(), 10);
    clock->Advance(DesktopPipeReconnector::ReconnectionDelay);
    Await(bus_->Flush());  // the wait resumes on the app-service thread it began on
    EXPECT_EQ(launcher->launches.load(), 1);
    reconnector->Dispose();
}

TEST_F(StarterTest, TheExternalServiceTrustsOnlyTheListedPackages) {
    struct Case {
        const char* resource;  // null: no such string
        const char* caller;
        bool served;
    };
    // The first case names the second of two entries, so it passes only if the list is split at
    // the semicolon. In the last case there is no list at all, and even the app's own package is
    // refused.
    for (const auto& c : {Case{"Partner.One_1;Partner.Two_2", "Partner.Two_2", true},
                          Case{"Partner.One_1;Partner.Two_2", kStranger, false},
                          Case{"", kStranger, false}, Case{"", "", false}, Case{nullptr, kApp, false}}) {
        // Adds the list and the caller to any failure message. The null check is needed because a
        // std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.resource ? c.resource : "(none)") + " / " + c.caller);
        auto strings = std::make_shared<plat::appmodel::InMemoryStringResources>();
        if (c.resource != nullptr) {
            strings->Set(LinkdeckSession::Resources::kResourcesFixed, ExternalAppServiceStarter::TrustedPfnListResource,
                         c.resource);
        }
        // Installed before the starter is built and started, so this case's list is in place
        // whenever it is read; the scope ends with the loop pass.
        plat::appmodel::ScopedStringResources scoped(strings);
        // A new router for each case keeps the previous case's registration from answering this
        // one.
        router_ = std::make_shared<AppServiceConsumerRouter>();
        const auto pipe = MakePipe();
        ExternalAppServiceStarter starter(router_, MakeConsumer(pipe));
        Offer(ExternalAppServiceStarter::ServiceName);
        starter.Start();
        auto client = Connect(ExternalAppServiceStarter::ServiceName, c.caller);
        EXPECT_EQ(pipe->IsConnected(), c.served);
        // Only a refused client is expected to be closed by the other side. Waiting for this on a
        // served connection would hold up the test, since nothing closes it before the call below.
        if (!c.served) {
            EXPECT_EQ(client.closed->Next(), AppServiceClosedStatus::Completed);
        }
        client.connection->Close();
    }
}

}  // namespace
}  // namespace LinkdeckUniversalClient::AppService
