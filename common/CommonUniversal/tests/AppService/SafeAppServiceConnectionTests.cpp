/*
 * Runs a SafeAppServiceConnection against the provider end of an in-process bus and checks what
 * its callers see. The fixture opens a client connection, wraps it on a UI loop and keeps the
 * provider's end, so a test can act as either peer. Requests go through the wrapper to the
 * provider, and the bus can hold responses, fail a send or close a connection in between. Outcomes
 * are read from the returned tasks, from the bus's records and from the recorded log lines.
 */
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"

#include <gtest/gtest.h>

#include "AppServiceTestSupport.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace Brindlewave::AppService {
namespace {

using namespace Testing;
using plat::appmodel::AppServiceBusRecord;
using plat::appmodel::AppServiceClosedStatus;
using plat::appmodel::AppServiceRequestReceivedEventArgs;
using plat::appmodel::AppServiceResponseStatus;
using UiCommon::level_enum;

// A client connection wrapped on the UI loop, and the provider's end of it.
class SafeConnectionTest : public ::testing::Test {
protected:
    // Opening the client starts the provider's activation, which is where the provider's end comes
    // from. The wrapper is constructed on the UI loop because its events are expected on the
    // context that made it, while Init runs on the test's own thread.
    SafeConnectionTest() {
        auto [client, activation] = net_.Connect();
        client_ = client;
        activation_ = activation;
        provider_ = activation.details->AppServiceConnection();
        safe_ = ui_.Run([&] { return std::make_shared<SafeAppServiceConnection>(); });
        safe_->Init(client_);
    }

    // The provider answers each request with its message, once the test lets it.
    void ProviderEchoes() {
        (void)provider_->AddRequestReceived(
            [](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
                (void)args->Request()->SendResponseAsync(args->Request()->Message());
            });
    }

    // Keeps the order of the bus's records, so requests[1] is the second request that reached the
    // provider.
    [[nodiscard]] std::vector<AppServiceBusRecord> RequestsAtProvider() const {
        std::vector<AppServiceBusRecord> requests;
        for (const auto& record : net_.bus->Received(*provider_)) {
            if (record.kind == AppServiceBusRecord::Kind::Request) {
                requests.push_back(record);
            }
        }
        return requests;
    }

    // Declared first and therefore destroyed last, so the recording logger is still there while
    // the wrapper, the loop and the bus go.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    BusWithProvider net_;
    UiLoop ui_;
    std::shared_ptr<plat::appmodel::IAppServiceConnection> client_;
    Activation activation_;
    std::shared_ptr<plat::appmodel::IAppServiceConnection> provider_;
    std::shared_ptr<SafeAppServiceConnection> safe_;
};

TEST_F(SafeConnectionTest, RequestsGoOutOneAtATimeEachAfterThePreviousResponse) {
    ProviderEchoes();
    // With the response held, the first request stays outstanding although the provider has
    // already answered it.
    net_.bus->HoldResponses();
    auto first = safe_->SendRequest(Set("n", 1));
    auto second = safe_->SendRequest(Set("n", 2));
    // The count below means something only after the bus has had its chance to deliver; read too
    // early, it could be 1 just because a second request was still on its way.
    Await(net_.bus->Flush());
    Await(net_.bus->Flush());
    EXPECT_EQ(RequestsAtProvider().size(), 1u) << "the second waits for the first response";
    net_.bus->ReleaseResponses();
    EXPECT_EQ(Await(first), Set("n", 1));
    EXPECT_EQ(Await(second), Set("n", 2));
    const auto requests = RequestsAtProvider();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].message, Set("n", 2));
}

TEST_F(SafeConnectionTest, ASendAfterThePeerClosedFailsWithInvalidConnection) {
    plat::TaskCompletionSource<AppServiceClosedStatus> closed;
    (void)safe_->ConnectionClosed().Add(
        [closed](AppServiceClosedStatus s) { closed.TrySetResult(s); });
    (void)safe_->RequestReceived().Add([](const auto&) {});
    // The send must come after the wrapper has noticed the close, so the test waits for the
    // ConnectionClosed event rather than sending right after Close().
    provider_->Close();
    EXPECT_EQ(Await(closed.GetTask()), AppServiceClosedStatus::Completed);
    EXPECT_EQ(ErrorOf(safe_->SendRequest(Set("n", 1))), AppServiceError::InvalidConnection);
    EXPECT_TRUE(Logged(*log_, level_enum::err, "Disconnected"));
}

TEST_F(SafeConnectionTest, PlatformStatusesOtherThanSuccessAreCommunicationErrors) {
    ProviderEchoes();
    for (const auto status :
         {AppServiceResponseStatus::Failure, AppServiceResponseStatus::ResourceLimitsExceeded}) {
        // The failure is armed again in each round because it applies to one send. The send after
        // the loop succeeds, which shows that a failed request neither breaks the connection nor
        // blocks the queue.
        net_.bus->FailNextSend(status);
        EXPECT_EQ(ErrorOf(safe_->SendRequest(Set("n", 1))), AppServiceError::CommunicationError);
        EXPECT_TRUE(Logged(*log_, level_enum::err, "status=" + plat::appmodel::ToString(status)));
    }
    EXPECT_EQ(Await(safe_->SendRequest(Set("still", "works"))), Set("still", "works"));
    // ErrorOf catches only what the task throws when awaited, so the error for a missing request
    // has to arrive through the returned task and not out of the call itself.
    EXPECT_EQ(ErrorOf(safe_->SendRequest(std::nullopt)), AppServiceError::InvalidRequest);
    EXPECT_TRUE(Logged(*log_, level_enum::err, "request is null"));
}

TEST_F(SafeConnectionTest, DisposeFailsAHeldSendThenClosesAndNothingFollows) {
    WaitQueue<std::shared_ptr<AppServiceRequestReceivedEventArgs>> unanswered;
    WaitQueue<AppServiceClosedStatus> providerClosed;
    (void)provider_->AddServiceClosed([&](AppServiceClosedStatus s) { providerClosed.Push(s); });
    (void)provider_->AddRequestReceived(
        [&](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
            // Storing the arguments without answering leaves the client's request pending.
            unanswered.Push(args);
        });
    std::atomic<int> closedEvents{0};
    (void)safe_->ConnectionClosed().Add([&](AppServiceClosedStatus) { ++closedEvents; });

    auto held = safe_->SendRequest(Set("n", 1));
    // Waits until the request is at the provider, so that Dispose meets a send in flight and not
    // one still queued.
    auto request = unanswered.Next();
    safe_->Dispose();
    EXPECT_EQ(ErrorOf(held), AppServiceError::CommunicationError);
    EXPECT_EQ(providerClosed.Next(), AppServiceClosedStatus::Completed) << "closed after the send";
    // A second Dispose and a close coming from the bus must both pass without raising
    // ConnectionClosed on the disposed wrapper.
    safe_->Dispose();
    net_.bus->CloseConnection(*provider_, AppServiceClosedStatus::Unknown);
    Await(net_.bus->Flush());
    // An empty job on the loop runs behind events already posted there, so a stray closed event
    // would be counted before the check.
    ui_.Run([] {});
    EXPECT_EQ(closedEvents.load(), 0);
    EXPECT_EQ(ErrorOf(safe_->SendRequest(Set("n", 2))), AppServiceError::InvalidConnection);
}

TEST_F(SafeConnectionTest, EventsRunOnTheContextThatMadeTheWrapper) {
    WaitQueue<bool> onUi;
    WaitQueue<std::shared_ptr<AppServiceIncomingRequestWrapper>> requests;
    (void)safe_->RequestReceived().Add(
        [&](const std::shared_ptr<AppServiceIncomingRequestWrapper>& w) {
            // The thread is checked inside the handler, the one place where it tells which context
            // the event ran on.
            onUi.Push(ui_.OnThread());
            requests.Push(w);
        });
    (void)safe_->ConnectionClosed().Add([&](AppServiceClosedStatus) { onUi.Push(ui_.OnThread()); });
    auto response = provider_->SendMessageAsync(Set("ask", 1));
    auto wrapper = requests.Next();
    EXPECT_EQ(wrapper->Message(), Set("ask", 1));
    Await(wrapper->SendResponse(Set("answer", 1)));
    // A request takes one response. The second attempt fails in its own task, and the provider
    // below still gets the first answer and a single Response record.
    EXPECT_EQ(ErrorOf(wrapper->SendResponse(Set("answer", 2))), AppServiceError::InternalError);
    EXPECT_TRUE(Logged(*log_, level_enum::err, "response already sent"));
    const auto answered = Await(response);
    EXPECT_EQ(answered.Status, AppServiceResponseStatus::Success);
    EXPECT_EQ(answered.Message, Set("answer", 1));
    Await(net_.bus->Flush());
    const auto atProvider = net_.bus->Received(*provider_);
    EXPECT_EQ(std::count_if(atProvider.begin(), atProvider.end(),
                            [](const AppServiceBusRecord& r) {
                                return r.kind == AppServiceBusRecord::Kind::Response;
                            }),
              1)
        << "one answer, the deferral completed once";

    provider_->Close();
    // The first entry comes from the request handler and the second from the closed handler, so
    // both events are checked.
    EXPECT_TRUE(onUi.Next());
    EXPECT_TRUE(onUi.Next());
}

TEST(AppServiceException, CarriesItsErrorByValueAndName) {
    const AppServiceException error(AppServiceError::InvalidRequest);
    // Pins the number as well as the name, so reordering the enumerators makes this fail.
    EXPECT_EQ(static_cast<int>(error.Error()), 3);
    EXPECT_EQ(error.Message(),
              "Exception of type 'Brindlewave.AppService.AppServiceException' was thrown., "
              "status=InvalidRequest");
    EXPECT_EQ(error.TypeName(), "Brindlewave.AppService.AppServiceException");
    EXPECT_EQ(error.HResult(), -2146233088);
    EXPECT_EQ(ToString(AppServiceError::AlreadyRegistered), "AlreadyRegistered");
}

}  // namespace
}  // namespace Brindlewave::AppService
