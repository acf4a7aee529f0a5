/*
 * Tests an app service pipe over an in-process bus, from opening through sending to release or a
 * close by the peer. The creator opens the connection on the UI loop and binds it to the pipe, and
 * the test picks up the provider's end from the bus's activations. State changes are recorded in a
 * queue, so tests can check how often a change was raised as well as the final state. The last
 * test runs the request and answer protocol over two pipes bound to the two ends of one
 * connection.
 */
#include "CommonUniversal/AppService/AppServicePipe.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "AppServiceTestSupport.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "CommonUniversal/AppService/AppServiceCreator.h"

namespace Brindlewave::AppService {
namespace {

using namespace Testing;
using plat::appmodel::AppServiceBusRecord;
using plat::appmodel::AppServiceConnectionStatus;
using plat::appmodel::AppServiceRequestReceivedEventArgs;
using plat::appmodel::AppServiceResponseStatus;

// A pipe whose states the test records, a creator over a bus, and a UI loop.
class AppServicePipeTest : public ::testing::Test {
protected:
    // Subscribed before any connection is opened, so the recorded states begin with the first
    // change.
    AppServicePipeTest() {
        (void)pipe_->ConnectionStateChanged().Add([this](bool state) { states_.Push(state); });
    }

    // The creation is started on the UI loop while the test thread waits for its status.
    AppServiceConnectionStatus Create() {
        return Await(ui_.Run([&] { return creator_.CreateAppService(kService, kApp); }));
    }

    [[nodiscard]] std::vector<bool> States() const { return states_.Snapshot(); }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    WaitQueue<bool> states_;  // outlives the threads that may still report to it
    BusWithProvider net_;
    UiLoop ui_;
    std::shared_ptr<ConnectionFactory> factory_ = std::make_shared<ConnectionFactory>();
    std::shared_ptr<AppServicePipe> pipe_ = std::make_shared<AppServicePipe>(factory_);
    AppServiceCreator creator_{pipe_, net_.bus->ConnectionFactory(kApp)};
};

TEST_F(AppServicePipeTest, AFreshPipeIsDisconnectedAndRefusesToSend) {
    EXPECT_FALSE(pipe_->IsConnected());
    // Both ways of sending fail through their task, with the same error, when no connection is
    // bound.
    EXPECT_EQ(ErrorOf(pipe_->SendMessage(Set("n", 1))), AppServiceError::InvalidConnection);
    EXPECT_EQ(ErrorOf(pipe_->SendMessageWithResult(Set("n", 1))),
              AppServiceError::InvalidConnection);
}

TEST_F(AppServicePipeTest, OpeningRaisesTrueOnceAndReleasingFalseOnce) {
    EXPECT_EQ(Create(), AppServiceConnectionStatus::Success);
    auto activation = net_.activations.Next();
    EXPECT_TRUE(pipe_->IsConnected());
    pipe_->ReleaseConnection();
    pipe_->ReleaseConnection();
    // The third release of the same connection, this time through the creator. Together the three
    // must raise one false and count one release in the factory.
    creator_.ReleaseAppService();
    EXPECT_FALSE(pipe_->IsConnected());
    EXPECT_EQ(States(), (std::vector<bool>{true, false}));
    EXPECT_EQ(factory_->releases.load(), 1);
    EXPECT_TRUE(Logged(*log_, UiCommon::level_enum::debug, "Open status=Success"));
    EXPECT_TRUE(Logged(*log_, UiCommon::level_enum::debug, "connected=True"));
}

TEST_F(AppServicePipeTest, ReleasesRacingOnTwoThreadsRaiseFalseOnce) {
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(Create(), AppServiceConnectionStatus::Success);
        (void)net_.activations.Next();
        // Holds both threads until the second has arrived, so that the two releases overlap as
        // closely as possible.
        std::latch start(2);
        auto release = [&] {
            start.arrive_and_wait();
            pipe_->ReleaseConnection();
        };
        std::thread a(release);
        std::thread b(release);
        a.join();
        b.join();
    }
    const auto states = States();
    // Twenty rounds with one true and one false each make 40 entries. Even indexes must be true
    // and odd ones false, so a doubled false would break both the count and the pattern.
    ASSERT_EQ(states.size(), 40u);
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i], i % 2 == 0) << i;
    }
    EXPECT_EQ(factory_->releases.load(), 20);
}

TEST_F(AppServicePipeTest, AnOpenStatusOtherThanSuccessIsReturnedAsItIs) {
    net_.bus->ForceNextOpenStatus(AppServiceConnectionStatus::AppUnavailable);
    EXPECT_EQ(Create(), AppServiceConnectionStatus::AppUnavailable);
    EXPECT_FALSE(pipe_->IsConnected());
    // A failed open must raise no state at all, not even a false.
    EXPECT_TRUE(States().empty());
}

TEST_F(AppServicePipeTest, APeerCloseRaisesFalseOnceAndFailsPendingSends) {
    ASSERT_EQ(Create(), AppServiceConnectionStatus::Success);
    auto activation = net_.activations.Next();
    auto provider = activation.details->AppServiceConnection();
    // Keeps the received request unanswered, so the send is still pending when the provider
    // closes.
    WaitQueue<std::shared_ptr<AppServiceRequestReceivedEventArgs>> held;
    (void)provider->AddRequestReceived([&](const auto& args) { held.Push(args); });
    auto pending = pipe_->SendMessageWithResult(Set("n", 1));
    (void)held.Next();
    provider->Close();
    EXPECT_EQ(ErrorOf(pending), AppServiceError::CommunicationError);
    EXPECT_EQ(states_.Next(), true);
    EXPECT_EQ(states_.Next(), false);
    // An empty item on the UI loop, run to let work queued there earlier finish before the queue
    // is checked for a further state.
    ui_.Run([] {});
    // The two Next calls have taken true and false out of the queue, so an empty snapshot means
    // nothing more was raised.
    EXPECT_EQ(States(), (std::vector<bool>{})) << "no second false";
    EXPECT_FALSE(pipe_->IsConnected());
    EXPECT_EQ(ErrorOf(pipe_->SendMessage(Set("n", 2))), AppServiceError::InvalidConnection);
}

TEST_F(AppServicePipeTest, WithoutASubscriberThePeerGetsAnEmptySet) {
    ASSERT_EQ(Create(), AppServiceConnectionStatus::Success);
    auto activation = net_.activations.Next();
    const auto response =
        Await(activation.details->AppServiceConnection()->SendMessageAsync(Set("ask", 1)));
    EXPECT_EQ(response.Status, AppServiceResponseStatus::Success);
    // The peer still gets a successful response, with no entries, instead of waiting for an answer
    // nobody will give.
    EXPECT_EQ(response.Message, plat::ValueSet{});
}

TEST_F(AppServicePipeTest, TheTwoPhaseProtocolRunsOverAppServicePipesBothWays) {
    // The provider's side: a second pipe bound to the activation's connection.
    auto providerPipe = std::make_shared<AppServicePipe>(factory_);
    ASSERT_EQ(Create(), AppServiceConnectionStatus::Success);
    auto activation = net_.activations.Next();
    // Bound on the UI loop, as the first pipe is through Create.
    ui_.Run([&] { providerPipe->AssociateConnection(activation.details->AppServiceConnection()); });
    Ipc::AsyncIpcPipe app(pipe_, {}, std::make_shared<Tasks::PendingTasksStore>());
    Ipc::AsyncIpcPipe companion(providerPipe, {}, std::make_shared<Tasks::PendingTasksStore>());
    // The answers' own sends are kept and awaited: a send still in flight when the loops end
    // would leave its frames suspended for good.
    WaitQueue<plat::Task<void>> answersSent;
    auto answerWith = [&answersSent](std::string key) {
        // The key is copied because the lambda outlives this call; the queue is captured by
        // reference and so must outlive both pipes' handlers.
        return [key, &answersSent](const plat::ValueSet& message, const Ipc::Respond& respond) {
            // The answer is the request plus a marker naming the side that replied: q=1 sent by
            // the app comes back as q=1 with byCompanion=true. A reply matched to the wrong
            // request would differ in q or in the marker.
            auto answer = message;
            answer.Insert(key, true);
            answersSent.Push(respond(answer));
        };
    };
    (void)app.MessageReceived().Add(answerWith("byApp"));
    (void)companion.MessageReceived().Add(answerWith("byCompanion"));

    auto toCompanion = app.SendMessageWithResult(Set("q", 1));
    // Sent while the first request may still be unanswered, so the two directions overlap on one
    // connection.
    auto toApp = companion.SendMessageWithResult(Set("q", 2));
    auto expected = Set("q", 1);
    expected.Insert("byCompanion", true);
    EXPECT_EQ(Await(toCompanion), expected);
    expected = Set("q", 2);
    expected.Insert("byApp", true);
    EXPECT_EQ(Await(toApp), expected);
    // One wait for each of the two answers, in whichever order they were sent.
    Await(answersSent.Next());
    Await(answersSent.Next());
    app.Dispose();
    companion.Dispose();
    providerPipe->ReleaseConnection();
}

}  // namespace
}  // namespace Brindlewave::AppService
