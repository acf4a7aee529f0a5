#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "plat/TaskCompletionSource.h"
#include "AppServiceTestSupport.h"
#include "plat/appmodel/AppServiceBus.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace plat::appmodel {
namespace {

using namespace std::chrono_literals;
using Kind = AppServiceBusRecord::Kind;
constexpr auto kDeadline = 20s;
constexpr auto kApp = "Brindlewave.Linkdeck_test";
constexpr auto kService = "svc";

template <typename T>
T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("no completion at line " + std::to_string(where.line()));
    }
    return task.Get();
}

ValueSet Set(std::string key, Value value) {
    ValueSet set;
    set.Insert(std::move(key), std::move(value));
    return set;
}

// A bus with one provider whose activations the test receives.
class AppServiceBusTest : public ::testing::Test {
protected:
    AppServiceBusTest() {
        bus_->RegisterProvider(kApp, kService, [this](std::shared_ptr<IBackgroundTaskInstance> i) {
            std::lock_guard lock(mutex_);
            activationOnBusThread_ = bus_->DeliveryContext()->HasThreadAccess();
            deferrals_.push_back(i->GetDeferral());
            activations_.push_back(std::const_pointer_cast<AppServiceTriggerDetails>(
                std::dynamic_pointer_cast<const AppServiceTriggerDetails>(i->TriggerDetails())));
            arrived_.notify_all();
        });
    }

    // An opened client and the provider's end of it.
    std::pair<std::shared_ptr<IAppServiceConnection>, std::shared_ptr<AppServiceTriggerDetails>>
    Connect(std::string caller = "Caller_1") {
        auto client = bus_->CreateConnection(std::move(caller));
        client->SetAppServiceName(kService);
        client->SetPackageFamilyName(kApp);
        EXPECT_EQ(Await(client->OpenAsync()), AppServiceConnectionStatus::Success);
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(arrived_.wait_for(lock, kDeadline, [this] { return !activations_.empty(); }));
        auto details = activations_.front();
        activations_.erase(activations_.begin());
        return {client, details};
    }

    std::shared_ptr<AppServiceBus> bus_ = AppServiceBus::Create();
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::shared_ptr<AppServiceTriggerDetails>> activations_;
    std::vector<std::shared_ptr<BackgroundTaskDeferral>> deferrals_;
    bool activationOnBusThread_ = false;
};

TEST_F(AppServiceBusTest, OpenStatusesAndTheActivationCarryWhoAskedForWhat) {
    struct Case {
        std::string family;
        std::string service;
        AppServiceConnectionStatus expected;
    };
    for (const auto& c : std::vector<Case>{
             {"Other_app", kService, AppServiceConnectionStatus::AppNotInstalled},
             {kApp, "missing", AppServiceConnectionStatus::AppServiceUnavailable},
         }) {
        auto client = bus_->CreateConnection("Caller_1");
        client->SetAppServiceName(c.service);
        client->SetPackageFamilyName(c.family);
        EXPECT_EQ(Await(client->OpenAsync()), c.expected) << c.family << "/" << c.service;
        EXPECT_EQ(Await(client->SendMessageAsync({})).Status, AppServiceResponseStatus::Failure);
    }

    bus_->ForceNextOpenStatus(AppServiceConnectionStatus::AppUnavailable);
    auto forced = bus_->CreateConnection("Caller_1");
    forced->SetAppServiceName(kService);
    forced->SetPackageFamilyName(kApp);
    EXPECT_EQ(Await(forced->OpenAsync()), AppServiceConnectionStatus::AppUnavailable);

    auto [client, details] = Connect();
    EXPECT_EQ(details->Name(), kService);
    EXPECT_EQ(details->CallerPackageFamilyName(), "Caller_1");
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(activationOnBusThread_);
    EXPECT_EQ(Await(client->OpenAsync()), AppServiceConnectionStatus::Unknown) << "opened twice";
}

TEST_F(AppServiceBusTest, RequestsAndTheCloseWaitForTheFirstHandlerAndArriveInOrder) {
    auto [client, details] = Connect();
    auto provider = details->AppServiceConnection();
    auto first = client->SendMessageAsync(Set("n", 1));
    auto second = client->SendMessageAsync(Set("n", 2));
    Await(bus_->Flush());

    struct Seen {
        std::mutex mutex;
        std::vector<std::string> events;
        bool allOnBusThread = true;
        TaskCompletionSource<void> closed;
    };
    auto seen = std::make_shared<Seen>();
    const auto onBusThread = [bus = bus_] {
        return bus->DeliveryContext()->HasThreadAccess();
    };
    (void)provider->AddServiceClosed([seen, onBusThread](AppServiceClosedStatus status) {
        std::lock_guard lock(seen->mutex);
        seen->allOnBusThread = seen->allOnBusThread && onBusThread();
        seen->events.push_back("closed " + ToString(status));
        seen->closed.TrySetResult();
    });
    // Nothing is raised before a request handler exists, not even the close.
    client->Close();
    Await(bus_->Flush());
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_TRUE(seen->events.empty());
    }
    EXPECT_EQ(Await(first).Status, AppServiceResponseStatus::Failure);
    EXPECT_EQ(Await(second).Status, AppServiceResponseStatus::Failure);

    std::thread::id adder = std::this_thread::get_id();
    std::thread::id raisedOn;
    (void)provider->AddRequestReceived(
        [seen, onBusThread,
         &raisedOn](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
            std::lock_guard lock(seen->mutex);
            raisedOn = std::this_thread::get_id();
            seen->allOnBusThread = seen->allOnBusThread && onBusThread();
            seen->events.push_back("request " +
                                   std::to_string(args->Request()->Message().At("n").AsInt32()));
        });
    Await(seen->closed.GetTask());
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->events,
              (std::vector<std::string>{"request 1", "request 2", "closed Completed"}));
    EXPECT_TRUE(seen->allOnBusThread);
    EXPECT_NE(raisedOn, adder);
}

TEST_F(AppServiceBusTest, EachRequestIsAnsweredOnceAndUnansweredOnesGetFailure) {
    auto [client, details] = Connect();
    auto provider = details->AppServiceConnection();
    std::mutex mutex;
    std::vector<std::shared_ptr<AppServiceRequestReceivedEventArgs>> received;
    TaskCompletionSource<void> three;
    (void)provider->AddRequestReceived(
        [&](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
            const auto n = args->Request()->Message().At("n").AsInt32();
            if (n == 3) {
                return;  // the handler keeps nothing: the last reference goes unanswered
            }
            std::lock_guard lock(mutex);
            received.push_back(args);
            if (received.size() == 2) {
                three.TrySetResult();
            }
        });
    auto answered = client->SendMessageAsync(Set("n", 1));
    auto deferred = client->SendMessageAsync(Set("n", 2));
    auto dropped = client->SendMessageAsync(Set("n", 3));
    Await(three.GetTask());

    std::shared_ptr<AppServiceDeferral> deferral;
    {
        std::lock_guard lock(mutex);
        auto request = received[0]->Request();
        EXPECT_EQ(Await(request->SendResponseAsync(Set("r", "one"))),
                  AppServiceResponseStatus::Success);
        EXPECT_EQ(Await(request->SendResponseAsync(Set("r", "again"))),
                  AppServiceResponseStatus::Failure);
        deferral = received[1]->GetDeferral();
        received.clear();
    }
    EXPECT_EQ(Await(dropped).Status, AppServiceResponseStatus::Failure);
    EXPECT_FALSE(deferred.IsCompleted()) << "a deferral keeps its request open";
    deferral->Complete();
    EXPECT_EQ(Await(deferred).Status, AppServiceResponseStatus::Failure);
    const auto response = Await(answered);
    EXPECT_EQ(response.Status, AppServiceResponseStatus::Success);
    EXPECT_EQ(response.Message, Set("r", "one"));

    Await(bus_->Flush());
    std::vector<AppServiceBusRecord> responses;
    for (const auto& record : bus_->Received(*client)) {
        if (record.kind == Kind::Response) {
            responses.push_back(record);
        }
    }
    ASSERT_EQ(responses.size(), 3u) << "the second answer was not sent";
    EXPECT_EQ(
        std::count_if(responses.begin(), responses.end(),
                      [](const AppServiceBusRecord& r) { return r.message == Set("r", "one"); }),
        1);
}

TEST_F(AppServiceBusTest, ClosingFailsPendingSendsAndThePeerLearnsHowItEnded) {
    struct Case {
        const char* what;
        bool byClient;  // else the platform ends it with `status`
        AppServiceClosedStatus status;
    };
    for (const auto& c : {Case{"orderly close", true, AppServiceClosedStatus::Completed},
                          Case{"peer vanished", false, AppServiceClosedStatus::Unknown}}) {
        auto [client, details] = Connect();
        auto provider = details->AppServiceConnection();
        TaskCompletionSource<AppServiceClosedStatus> providerSaw;
        std::atomic<int> clientClosedEvents{0};
        (void)provider->AddRequestReceived([](const auto&) {});
        (void)provider->AddServiceClosed(
            [providerSaw](AppServiceClosedStatus status) { providerSaw.TrySetResult(status); });
        (void)client->AddRequestReceived([](const auto&) {});
        (void)client->AddServiceClosed([&](AppServiceClosedStatus) { ++clientClosedEvents; });
        auto pending = client->SendMessageAsync(Set("n", 1));
        auto pendingBack = provider->SendMessageAsync(Set("n", 2));
        if (c.byClient) {
            client->Close();
        } else {
            bus_->CloseConnection(*client, c.status);
        }
        EXPECT_EQ(Await(providerSaw.GetTask()), c.status) << c.what;
        EXPECT_EQ(Await(pending).Status, AppServiceResponseStatus::Failure) << c.what;
        EXPECT_EQ(Await(pendingBack).Status, AppServiceResponseStatus::Failure) << c.what;
        Await(bus_->Flush());
        EXPECT_EQ(clientClosedEvents.load(), c.byClient ? 0 : 1) << c.what;
    }
}

TEST_F(AppServiceBusTest, ControlsFailAndHoldWhatThePlatformWouldCarry) {
    auto [client, details] = Connect();
    auto provider = details->AppServiceConnection();
    (void)provider->AddRequestReceived(
        [](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
            (void)args->Request()->SendResponseAsync(args->Request()->Message());
        });

    bus_->FailNextSend(AppServiceResponseStatus::ResourceLimitsExceeded);
    EXPECT_EQ(Await(client->SendMessageAsync(Set("n", 1))).Status,
              AppServiceResponseStatus::ResourceLimitsExceeded);
    bus_->FailNextResponse(AppServiceResponseStatus::Unknown);
    EXPECT_EQ(Await(client->SendMessageAsync(Set("n", 2))).Status,
              AppServiceResponseStatus::Failure);

    bus_->HoldResponses();
    auto held = client->SendMessageAsync(Set("n", 3));
    Await(bus_->Flush());
    Await(bus_->Flush());
    EXPECT_FALSE(held.IsCompleted());
    bus_->ReleaseResponses();
    EXPECT_EQ(Await(held).Message, Set("n", 3));

    Await(bus_->Flush());
    const auto atProvider = bus_->Received(*provider);
    ASSERT_EQ(atProvider.size(), 2u) << "the failed send never reached the provider";
    EXPECT_EQ(atProvider[0].message, Set("n", 2));
    EXPECT_EQ(atProvider[1].message, Set("n", 3));
    EXPECT_EQ(bus_->PeerOf(*client), provider);
    EXPECT_EQ(bus_->PeerOf(*provider), client);
}

}  // namespace
}  // namespace plat::appmodel

namespace plat::appmodel {
namespace {

// As the socket transport does: a connection ended from the other side while the provider's
// task runs cancels that task once, on the bus's thread, and the task still ends only by its
// deferrals. A provider that closes its own end is not canceled, and a provider without a
// RequestReceived handler (which would hold the close back) is canceled too.
TEST(AppServiceTaskInstance, ThePlatformCancelsTheProvidersTaskWhenTheOtherSideEndsIt) {
    testing::Activations activations;
    std::atomic<bool> offThread{false};
    auto bus = AppServiceBus::Create();  // gone first: no delivery outlives what it reaches
    bus->RegisterProvider(kApp, kService,
                          [&, handler = activations.Handler()](
                              std::shared_ptr<IBackgroundTaskInstance> instance) {
                              (void)instance->Canceled().Add(
                                  [&, bus = bus.get()](const auto&, auto) {
                                      offThread = offThread ||
                                                  !bus->DeliveryContext()->HasThreadAccess();
                                  });
                              handler(instance);
                          });
    const auto open = [&] {
        auto client = bus->CreateConnection("Caller_1");
        client->SetAppServiceName(kService);
        client->SetPackageFamilyName(kApp);
        EXPECT_EQ(Await(client->OpenAsync()), AppServiceConnectionStatus::Success);
        (void)activations.Next();
        return std::pair(client, std::dynamic_pointer_cast<AppServiceTaskInstance>(
                                     activations.NextInstance()));
    };

    {
        auto [client, instance] = open();
        instance->Details()->AppServiceConnection()->Close();
        Await(bus->Flush());
    }
    enum class End { ClientCloses, ClientDropped, PlatformCloses };
    for (const auto end : {End::ClientCloses, End::ClientDropped, End::PlatformCloses}) {
        auto [client, instance] = open();
        switch (end) {
            case End::ClientCloses: client->Close(); break;
            case End::ClientDropped: client.reset(); break;
            case End::PlatformCloses:
                bus->CloseConnection(*client, AppServiceClosedStatus::Unknown);
                break;
        }
        const auto canceled = activations.Cancellations().Next();
        EXPECT_EQ(canceled.instanceId, instance->InstanceId()) << static_cast<int>(end);
        EXPECT_EQ(canceled.reason, BackgroundTaskCancellationReason::ResourceRevocation);
        EXPECT_FALSE(instance->IsEnded());
        activations.Release(*instance);
        EXPECT_TRUE(instance->IsEnded());
    }
    Await(bus->Flush());
    EXPECT_EQ(activations.Cancellations().Size(), 0U);
    EXPECT_FALSE(offThread);
}

TEST(AppServiceTaskInstance, TheConnectionLivesAsLongAsTheActivationsTask) {
    auto bus = AppServiceBus::Create();
    std::mutex mutex;
    std::vector<std::shared_ptr<BackgroundTaskDeferral>> deferrals;
    bool keep = false;
    bus->RegisterProvider(kApp, kService, [&](std::shared_ptr<IBackgroundTaskInstance> instance) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(instance->Task(), nullptr);
        if (keep) {
            deferrals.push_back(instance->GetDeferral());
        }
    });
    for (const bool deferred : {false, true}) {
        {
            std::lock_guard lock(mutex);
            keep = deferred;
        }
        auto client = bus->CreateConnection("Caller_1");
        client->SetAppServiceName(kService);
        client->SetPackageFamilyName(kApp);
        TaskCompletionSource<AppServiceClosedStatus> closed;
        (void)client->AddRequestReceived([](const auto&) {});
        (void)client->AddServiceClosed(
            [closed](AppServiceClosedStatus s) { closed.TrySetResult(s); });
        ASSERT_EQ(Await(client->OpenAsync()), AppServiceConnectionStatus::Success);
        if (deferred) {
            Await(bus->Flush());
            EXPECT_FALSE(closed.GetTask().IsCompleted()) << "the task still runs";
            std::lock_guard lock(mutex);
            deferrals.back()->Complete();
        }
        EXPECT_EQ(Await(closed.GetTask()), AppServiceClosedStatus::Completed) << deferred;
    }
}

}  // namespace
}  // namespace plat::appmodel
