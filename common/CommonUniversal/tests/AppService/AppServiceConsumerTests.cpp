/*
 * Tests how incoming app service connections are accepted and bound. Three layers are covered in
 * turn: the check of a caller against a trusted list, the router that picks a handler by service
 * name, and the consumer that ties a connection to a pipe and a background task. The router tests
 * go through a bus that delivers activations, while the consumer tests call the consumer directly
 * with scripted connections. There the UI thread is a manual loop, so posted work runs only when a
 * test pumps it, which lets the tests look at the state before and after.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "AppServiceTestSupport.h"
#include "CommonUniversal/AppService/AppServiceConnectionValidator.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "plat/ManualLoop.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace Brindlewave::AppService {
namespace {

using namespace Testing;
using plat::appmodel::AppServiceClosedStatus;
using plat::appmodel::AppServiceConnectionStatus;
using plat::appmodel::AppServiceResponse;
using plat::appmodel::AppServiceResponseStatus;
using plat::appmodel::AppServiceTaskInstance;
using plat::appmodel::AppServiceTriggerDetails;
using plat::appmodel::IAppServiceConnection;
using UiCommon::level_enum;

// A provider's end of a connection that the test drives: its ServiceClosed handlers stay
// callable after removal, as a raise already in flight on another thread would.
class ScriptedConnection final : public IAppServiceConnection {
public:
    std::string AppServiceName() const override { return kService; }
    void SetAppServiceName(std::string) override {}
    std::string PackageFamilyName() const override { return kApp; }
    void SetPackageFamilyName(std::string) override {}
    plat::Task<AppServiceConnectionStatus> OpenAsync() override {
        return plat::FromResult(AppServiceConnectionStatus::Unknown);
    }
    plat::Task<AppServiceResponse> SendMessageAsync(plat::ValueSet) override {
        return plat::FromResult(AppServiceResponse{AppServiceResponseStatus::Failure, {}});
    }
    plat::EventToken AddRequestReceived(RequestReceivedHandler) override { return {1}; }
    void RemoveRequestReceived(plat::EventToken) override {}
    plat::EventToken AddServiceClosed(ServiceClosedHandler handler) override {
        std::lock_guard lock(mutex_);
        closedHandlers_.push_back(std::move(handler));
        // The token is the number of handlers so far, so the first handler gets 1. Removal ignores
        // it and the list never shrinks.
        return {static_cast<std::int64_t>(closedHandlers_.size())};
    }
    void RemoveServiceClosed(plat::EventToken) override {}
    void Close() override { ++closes; }

    void RaiseClosed(AppServiceClosedStatus status) {
        std::vector<ServiceClosedHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock and called outside it, so a handler can subscribe again
            // without locking the same mutex twice.
            handlers = closedHandlers_;
        }
        for (auto& handler : handlers) {
            handler(status);
        }
    }
    std::atomic<int> closes{0};

private:
    std::mutex mutex_;
    std::vector<ServiceClosedHandler> closedHandlers_;
};

// The details take the service name first and the caller second, the reverse of the order here;
// both are strings, so a swap would still compile.
std::shared_ptr<AppServiceTriggerDetails> Details(std::string caller,
                                                  std::shared_ptr<IAppServiceConnection> c,
                                                  std::string name = kService) {
    return std::make_shared<AppServiceTriggerDetails>(std::move(name), std::move(caller),
                                                      std::move(c));
}

TEST(AppServiceConnectionValidator, TrustsExactlyTheListedNonEmptyNames) {
    struct Case {
        const char* list;
        const char* caller;
        bool valid;
    };
    // The rows fix three rules: names compare by exact case, a shared prefix is not a match, and
    // an empty caller is refused even when the list has an empty entry, as in "First.App_1;" or
    // ";". A trailing separator does not spoil the name before it.
    for (const auto& c : std::vector<Case>{
             {"First.App_1;Second.App_2", "Second.App_2", true},
             {"First.App_1;Second.App_2", "second.app_2", false},
             {"First.App_1;Second.App_2", "", false},
             {"First.App_1;", "", false},
             {"First.App_1;;Second.App_2", "", false},
             {";", "", false},
             {"", "", false},
             {"First.App_1;", "First.App_1", true},
             {"First.App_1", "First.App", false},
         }) {
        Brindlewave::Testing::ScopedRecordingLogger log;
        const auto details = Details(c.caller, nullptr);
        EXPECT_EQ(AppServiceConnectionValidator::ValidateAppServiceConnection(*details, c.list),
                  c.valid)
            << "list '" << c.list << "' caller '" << c.caller << "'";
        const auto lines = log->Lines();
        // ASSERT, not EXPECT, because the lines are indexed below and a shorter list would be read
        // out of range.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].is_private);
        EXPECT_EQ(lines[0].line, "ValidateAppServiceConnection()");
        // rfind with position 0 can match only at the start, so this is a prefix test; the list of
        // names belongs to the private part of the record, not to the plain line.
        EXPECT_EQ(lines[0].pii.rfind("Trusted PFNs=", 0), 0u);
        EXPECT_EQ(lines[1].line, fmt::format("ValidateAppServiceConnection() PFN='{0}', Name='{1}' "
                                             "isValid={2}",
                                             c.caller, kService, c.valid ? "True" : "False"));
    }
    Brindlewave::Testing::ScopedRecordingLogger log;
    (void)AppServiceConnectionValidator::ValidateAppServiceConnection(*Details("B", nullptr),
                                                                      "A;;B;");
    // The empty entries of "A;;B;" are dropped before the list is logged, leaving two names.
    EXPECT_EQ(log->Lines()[0].pii, "Trusted PFNs=A,B");
}

class RouterTest : public ::testing::Test {
protected:
    // Routes the bus's activations through the router.
    RouterTest() {
        // Handlers are looked up only on activation, so tests can register them on router_ after
        // this point and before they call Open.
        net_.bus->RegisterProvider(kApp, "routed", [this](auto instance) {
            router_.HandleAppServiceActivation(
                instance, std::dynamic_pointer_cast<const AppServiceTriggerDetails>(
                              instance->TriggerDetails()));
        });
    }

    // Opens "routed" as `caller` and waits for the client to learn how it ended, if it did.
    std::shared_ptr<IAppServiceConnection> Open(const std::string& caller) {
        auto client = net_.bus->CreateConnection(caller);
        client->SetAppServiceName("routed");
        client->SetPackageFamilyName(kApp);
        (void)client->AddServiceClosed([this](AppServiceClosedStatus s) { closed_.Push(s); });
        (void)client->AddRequestReceived([](const auto&) {});
        // Opening succeeds even for a caller the router then refuses. The refusal shows up later,
        // as a status in closed_, so tests must look there and not at the open result.
        EXPECT_EQ(Await(client->OpenAsync()), AppServiceConnectionStatus::Success);
        return client;
    }

    // The records outlive the bus, whose thread may still deliver to them.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    WaitQueue<std::string> started_;
    WaitQueue<AppServiceClosedStatus> closed_;
    BusWithProvider net_;
    AppServiceConsumerRouter router_;
};

TEST_F(RouterTest, AnUnregisteredNameIsLoggedAndItsConnectionClosed) {
    auto client = Open(kApp);
    EXPECT_EQ(closed_.Next(), AppServiceClosedStatus::Completed);
    EXPECT_TRUE(Logged(*log_, level_enum::err, "no valid handler for routed"));
}

TEST_F(RouterTest, ADuplicateRegistrationFailsAndKeepsTheFirst) {
    // nullopt means no trusted list at all, so any caller is accepted; that differs from an empty
    // list, which trusts nobody.
    router_.Register("routed", std::nullopt, [this](auto, auto) { started_.Push("first"); });
    try {
        router_.Register("routed", std::nullopt, [this](auto, auto) { started_.Push("second"); });
        // Reached only if the second Register did not throw; without it the test would pass in
        // that case.
        ADD_FAILURE() << "registered twice";
    } catch (const AppServiceException& error) {
        EXPECT_EQ(error.Error(), AppServiceError::AlreadyRegistered);
    }
    auto client = Open("Any.Caller_1");
    // Shows that the failed registration did not replace the handler already stored.
    EXPECT_EQ(started_.Next(), "first");
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "found handler for routed"));
    EXPECT_FALSE(Logged(*log_, level_enum::debug, "isValid=")) << "no list, no validation";
}

TEST_F(RouterTest, AnUntrustedCallerIsRefusedAndATrustedOneStarts) {
    std::vector<std::shared_ptr<plat::appmodel::BackgroundTaskDeferral>> kept;
    std::mutex mutex;
    // The trailing separator adds an empty entry to the list, which the caller with an empty name
    // below must not match.
    router_.Register("routed", std::string(kApp) + ";", [&](auto instance, auto) {
        std::lock_guard lock(mutex);
        // Holding the deferral keeps the background task from ending when the handler returns, so
        // the accepted connection stays open.
        kept.push_back(instance->GetDeferral());
        started_.Push("trusted");
    });
    auto stranger = Open("");
    EXPECT_EQ(closed_.Next(), AppServiceClosedStatus::Completed);
    EXPECT_TRUE(Logged(*log_, level_enum::err, "invalid connection"));
    auto own = Open(kApp);
    EXPECT_EQ(started_.Next(), "trusted");
}

// A consumer constructed on a manual loop (its UI thread), over a pipe and a keeper.
class ConsumerTest : public ::testing::Test {
protected:
    ConsumerTest() {
        // The consumer must be created with ui_ as the current context, since the tests expect its
        // pipe work to be posted to that loop.
        plat::SyncContextScope onUi(ui_);
        consumer_ = AppServiceConsumer::Create(pipe_, keeper_);
        (void)pipe_->ConnectionStateChanged().Add([this](bool state) { states_.Push(state); });
        // Subscribed after the consumer: its share completes last, so the task has ended by
        // the time the test hears of the release.
        (void)keeper_->ReleasingTask([this](auto deferral) {
            deferral->Complete();
            releasings_.Push(true);
        });
    }
    // The consumer goes first, then the pipe's connection; the last pump runs whatever those two
    // steps posted while the fixture's members still exist.
    ~ConsumerTest() override {
        consumer_->Dispose();
        pipe_->ReleaseConnection();
        ui_->RunUntilIdle();
    }

    // Runs an activation for `connection` as the platform would, on the "UI" thread.
    std::shared_ptr<AppServiceTaskInstance> Activate(std::shared_ptr<IAppServiceConnection> c) {
        auto instance = AppServiceTaskInstance::Create(Details(kApp, std::move(c)));
        plat::SyncContextScope onUi(ui_);
        // The consumer has to see the instance before HandlerReturned, because a task without a
        // deferral ends once its handler has returned.
        consumer_->ConsumeAppService(instance, instance->Details());
        instance->HandlerReturned();
        return instance;
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    WaitQueue<bool> states_;
    WaitQueue<bool> releasings_;
    std::shared_ptr<plat::ManualLoop> ui_ = plat::ManualLoop::Create();
    std::shared_ptr<ConnectionFactory> factory_ = std::make_shared<ConnectionFactory>();
    // Its initializer reads factory_, so factory_ must stay declared before it.
    std::shared_ptr<AppServicePipe> pipe_ = std::make_shared<AppServicePipe>(factory_);
    std::shared_ptr<Background::BackgroundTaskKeeper> keeper_ =
        std::make_shared<Background::BackgroundTaskKeeper>();
    std::shared_ptr<AppServiceConsumer> consumer_;
};

TEST_F(ConsumerTest, TwoActivationsInARowSwapTheConnectionAndALateCloseKeepsTheSecondTask) {
    auto first = std::make_shared<ScriptedConnection>();
    auto second = std::make_shared<ScriptedConnection>();
    auto firstTask = Activate(first);
    auto secondTask = Activate(second);
    // Both activations are queued before the loop is first pumped, so the second arrives while the
    // first is still waiting to be bound.
    ui_->RunUntilIdle();
    // True for the first binding, false when the second activation displaces it, true for the
    // second binding.
    EXPECT_EQ(states_.Snapshot(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(firstTask->IsEnded());
    EXPECT_FALSE(secondTask->IsEnded());
    EXPECT_TRUE(pipe_->IsConnected());

    // The first connection's close, raised after the second was bound; then a release
    // through the same pool, queued behind whatever that close started.
    first->RaiseClosed(AppServiceClosedStatus::Completed);
    // Waiting for this release gives the late close time to do its work; checking right after
    // RaiseClosed could pass before a wrong release had happened.
    Await(keeper_->Release(firstTask->InstanceId()));
    EXPECT_FALSE(secondTask->IsEnded()) << "the late close ended the new activation's task";
    // The queue is not popped in this test, so its size is the total number of releases heard.
    EXPECT_EQ(releasings_.Snapshot().size(), 1u) << "only the first task was released";
    ui_->RunUntilIdle();
    EXPECT_TRUE(pipe_->IsConnected());
}

TEST_F(ConsumerTest, TheCurrentConnectionsCloseEndsItsTask) {
    auto connection = std::make_shared<ScriptedConnection>();
    auto task = Activate(connection);
    connection->RaiseClosed(AppServiceClosedStatus::Completed);
    // Blocks until the release is heard, and only then is the task's state read. The manual loop
    // is not pumped here, so the task must end without it.
    EXPECT_TRUE(releasings_.Next());
    EXPECT_TRUE(task->IsEnded());
}

TEST_F(ConsumerTest, AKeeperReleasePostsThePipeReleaseAndCompletesTheDeferralAtOnce) {
    auto task = Activate(std::make_shared<ScriptedConnection>());
    // Pumped first so that the binding is complete; otherwise IsConnected would be false for the
    // wrong reason in the checks below.
    ui_->RunUntilIdle();
    ASSERT_TRUE(pipe_->IsConnected());
    Await(keeper_->Release());
    EXPECT_TRUE(task->IsEnded()) << "the keeper's deferral did not wait for the pipe";
    // Still connected because nothing has pumped the loop since the release. The next pump is what
    // disconnects the pipe.
    EXPECT_TRUE(pipe_->IsConnected()) << "the pipe release is posted to the UI thread";
    ui_->RunUntilIdle();
    EXPECT_FALSE(pipe_->IsConnected());
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "OnReleasingTask()"));
}

}  // namespace
}  // namespace Brindlewave::AppService
