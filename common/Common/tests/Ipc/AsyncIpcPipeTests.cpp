/*
 * Checks a request protocol laid over a pair of connected in-memory pipes, A and B. A request gets
 * a status reply at once; its real answer comes later as a separate message with the same id, and
 * the waiting task completes when both have arrived. Tests hold back replies, drop the connection
 * or speak raw messages at one end to try other orders of events. Further tests cover waiting for
 * a connection state, sending to several clients in turn, and the message coder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Ipc/IpcClientComposite.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Ipc/IpcExtensions.h"
#include "MemoryDuplexPipe.h"

namespace Brindlewave::Ipc {
namespace {

using Testing::Await;
using Testing::MemoryDuplexPipe;
using Testing::ScopedRecordingLogger;
using UiCommon::level_enum;

plat::ValueSet Set(std::string key, plat::Value value) {
    plat::ValueSet set;
    set.Insert(std::move(key), std::move(value));
    return set;
}

plat::ValueSet Status(const char* status) {
    return Set("status", status);
}

// Looks for the text anywhere in a line but needs the exact level, so a message logged at another
// level doesn't count.
bool Logged(const Testing::RecordingLogger& logger, level_enum level, const std::string& text) {
    const auto lines = logger.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Testing::LoggedLine& line) {
        return line.level == level && line.line.find(text) != std::string::npos;
    });
}

// Waits for the task and returns its failure message. Only IpcException and types derived from it
// are caught; a success gives a text that no expected message matches.
std::string FailureText(const plat::Task<plat::ValueSet>& task) {
    try {
        (void)Await(task);
    } catch (const IpcException& error) {
        return error.Message();
    }
    return "no IpcException";
}

// Raw pipes A and B; the protocol over A (and, where a test wants it, over B).
class AsyncIpcPipeTest : public ::testing::Test {
protected:
    AsyncIpcPipeTest() {
        std::tie(rawA_, rawB_) = MemoryDuplexPipe::CreatePair();
        // The store is seeded with 6, so A's first request has id 7, the number the tests below
        // write by hand.
        a_ = std::make_shared<AsyncIpcPipe>(rawA_, AsyncIpcMessageCoder{},
                                            std::make_shared<Tasks::PendingTasksStore>(6));
    }

    void SpeakProtocolAtB() {
        // Seeded far from A's store, so an id made up by B could not pass for the one that A sent.
        b_ = std::make_shared<AsyncIpcPipe>(rawB_, AsyncIpcMessageCoder{},
                                            std::make_shared<Tasks::PendingTasksStore>(100));
    }

    // B answers every raw request with `reply`.
    void RawBReplies(plat::ValueSet reply) {
        (void)rawB_->MessageReceived().Add(
            [reply](const plat::ValueSet&, const Respond& respond) { (void)respond(reply); });
    }

    // Declared first, so the recording logger is in place before the pipes exist and goes away
    // after them.
    ScopedRecordingLogger log_;
    std::shared_ptr<MemoryDuplexPipe> rawA_;
    std::shared_ptr<MemoryDuplexPipe> rawB_;
    std::shared_ptr<AsyncIpcPipe> a_;
    std::shared_ptr<AsyncIpcPipe> b_;
};

TEST_F(AsyncIpcPipeTest, ARequestIsAcknowledgedAtOnceAndAnsweredByASeparateResult) {
    SpeakProtocolAtB();
    const auto payload = Set("ask", "P");
    const auto answer = Set("answer", 42);
    (void)b_->MessageReceived().Add([&](const plat::ValueSet& message, const Respond& respond) {
        EXPECT_EQ(message, payload);
        (void)respond(answer);
    });
    // Completes with the payload that B's handler responded with, not with the status reply.
    EXPECT_EQ(Await(a_->SendMessageWithResult(payload)), answer);

    // What has to cross the raw pipes: a request from A and a result from B, both with id 7.
    plat::ValueSet request;
    request.Insert("type", "message");
    request.Insert("payload", payload);
    request.Insert("id", 7);
    plat::ValueSet result;
    result.Insert("type", "result");
    result.Insert("payload", answer);
    result.Insert("id", 7);
    EXPECT_EQ(rawA_->Sent(), std::vector<plat::ValueSet>{request});
    EXPECT_EQ(rawB_->Answers(), std::vector<plat::ValueSet>{Status("ok")});
    EXPECT_EQ(rawB_->Sent(), std::vector<plat::ValueSet>{result});
    Await(rawA_->Flush());
    EXPECT_EQ(rawA_->Answers(), std::vector<plat::ValueSet>{Status("ok")}) << "results get ok too";
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "got result with id=7"));
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "id=7"));
}

// The reply says only whether a "type" key was there, not whether the message made sense. An
// unknown type is still answered with "ok".
TEST_F(AsyncIpcPipeTest, StatusRepliesDependOnlyOnTheTypeKey) {
    SpeakProtocolAtB();
    struct Case {
        plat::ValueSet sent;
        const char* status;
        bool invalid;
    };
    for (const auto& c : std::vector<Case>{
             {Set("x", 1), "error", true},
             {Set("type", "unknown"), "ok", true},
             {Set("type", 5), "ok", false},  // a "type" of another kind fails while parsing
         }) {
        // Sent on the raw pipe rather than through a_, so the bare status reply comes back instead
        // of being used up by the protocol.
        EXPECT_EQ(Await(rawA_->SendMessageWithResult(c.sent)), Status(c.status));
    }
    Await(rawB_->Flush());
    const auto lines = log_->Lines();
    // Two of the three rows are marked invalid, so exactly two such lines are expected.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const Testing::LoggedLine& line) {
                                return line.level == level_enum::err &&
                                       line.line == "OnMessageReceived() invalid request";
                            }),
              2);
}

TEST_F(AsyncIpcPipeTest, BadStatusRepliesFailTheSendWithTheirTexts) {
    struct Case {
        plat::ValueSet reply;
        const char* text;
    };
    for (const auto& c :
         {Case{{}, "Invalid response, no status"}, Case{Status("error"), "Invalid status=error"}}) {
        // A new pair for each case, so that just one handler answers and the fixture's pipes stay
        // out of it.
        auto rawPair = MemoryDuplexPipe::CreatePair();
        AsyncIpcPipe pipe(rawPair.first, {}, std::make_shared<Tasks::PendingTasksStore>());
        (void)rawPair.second->MessageReceived().Add(
            [reply = c.reply](const plat::ValueSet&, const Respond& respond) {
                (void)respond(reply);
            });
        EXPECT_EQ(FailureText(pipe.SendMessageWithResult(Set("n", 1))), c.text);
        EXPECT_TRUE(Logged(*log_, level_enum::err,
                           std::string("ex=Brindlewave.Ipc.IpcException - ") + c.text));
    }
}

TEST_F(AsyncIpcPipeTest, AResultForAnUnknownIdLeavesOtherRequestsAlone) {
    (void)rawB_->MessageReceived().Add(
        [&](const plat::ValueSet&, const Respond& respond) { (void)respond(Status("ok")); });
    // B acknowledges the request but sends no result, so this task stays open until the test
    // supplies one.
    auto waiting = a_->SendMessageWithResult(Set("n", 1));
    Await(rawA_->Flush());
    Await(rawA_->Flush());

    plat::ValueSet stray;
    stray.Insert("type", "result");
    stray.Insert("payload", Set("stray", true));
    // No request with this id was made. B still gets "ok", because the status reply only confirms
    // receipt.
    stray.Insert("id", 999);
    EXPECT_EQ(Await(rawB_->SendMessageWithResult(stray)), Status("ok"));
    EXPECT_FALSE(waiting.IsCompleted());

    // Starts from a copy of the stray message; inserting a key that is already there replaces its
    // value.
    plat::ValueSet real = stray;
    real.Insert("id", 7);
    real.Insert("payload", Set("real", true));
    (void)Await(rawB_->SendMessageWithResult(real));
    EXPECT_EQ(Await(waiting), Set("real", true));
    EXPECT_TRUE(Logged(*log_, level_enum::err, "999"));
}

TEST_F(AsyncIpcPipeTest, RespondingToARequestWithoutIdFails) {
    SpeakProtocolAtB();
    // Carries the task returned by respond out of the handler, so the test can await it and see
    // how it ends.
    plat::TaskCompletionSource<plat::Task<void>> responded;
    (void)b_->MessageReceived().Add([&](const plat::ValueSet&, const Respond& respond) {
        responded.TrySetResult(respond(Set("a", 1)));
    });
    // SendMessage expects no result and so sends no id; a response then has no request to refer
    // to.
    Await(a_->SendMessage(Set("no", "id")));
    // The first await gives the inner task and the next one runs into its failure. That shows the
    // error is held in the task, not thrown out of the call to respond.
    const auto respondTask = Await(responded.GetTask());
    try {
        Await(respondTask);
        ADD_FAILURE() << "respond succeeded";
    } catch (const IpcException& error) {
        EXPECT_EQ(error.Message(), "request doesn't contain id");
    }
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "id=null"));
}

TEST_F(AsyncIpcPipeTest, AResultThatArrivesBeforeItsStatusReplyIsDelivered) {
    SpeakProtocolAtB();
    // Holds B's status replies but not the messages it sends, so the result overtakes the
    // acknowledgment of its request.
    rawB_->HoldAnswers();
    (void)b_->MessageReceived().Add(
        [](const plat::ValueSet&, const Respond& respond) { (void)respond(Set("early", true)); });
    auto sent = a_->SendMessageWithResult(Set("n", 1));
    // The result travels B to A while B's status reply is held back.
    Await(rawB_->Flush());
    Await(rawB_->Flush());
    EXPECT_EQ(rawB_->Sent().size(), 1u);
    // The result has been sent, yet the request stays open until the status reply arrives too. The
    // early result must be kept until then.
    EXPECT_FALSE(sent.IsCompleted());
    rawB_->ReleaseAnswers();
    EXPECT_EQ(Await(sent), Set("early", true));
}

TEST_F(AsyncIpcPipeTest, DisconnectionEndsEveryRequestWaitingForItsResultAsCanceled) {
    RawBReplies(Status("ok"));
    std::vector<bool> states;
    (void)a_->ConnectionStateChanged().Add([&](bool connected) { states.push_back(connected); });
    auto first = a_->SendMessageWithResult(Set("n", 1));
    auto second = a_->SendMessageWithResult(Set("n", 2));
    Await(rawA_->Flush());
    Await(rawA_->Flush());
    rawA_->SetConnected(false);
    // Waits for the end without rethrowing, so the state of the task can be examined afterwards.
    ASSERT_TRUE(Testing::Completes(first));
    ASSERT_TRUE(Testing::Completes(second));
    // A lost connection ends the waiting requests as canceled, not as failed.
    EXPECT_TRUE(first.IsCanceled());
    EXPECT_TRUE(second.IsCanceled());
    Await(rawA_->Flush());
    EXPECT_EQ(states, std::vector<bool>{false});
    EXPECT_FALSE(a_->IsConnected());
    EXPECT_TRUE(Logged(*log_, level_enum::debug, "connected=False"));
}

// A peer that answers and closes at once: the close comes while the result's status reply is
// still going out, and the result is resolved only after that.
TEST_F(AsyncIpcPipeTest, AResultReceivedJustBeforeADisconnectStillReachesItsRequest) {
    SpeakProtocolAtB();
    (void)b_->MessageReceived().Add(
        [](const plat::ValueSet&, const Respond& respond) { (void)respond(Set("last", true)); });
    // Keeps A's status reply to the result on its way out, which stretches the short moment
    // between receiving a result and handing it to its request.
    rawA_->HoldAnswerSends();
    auto sent = a_->SendMessageWithResult(Set("n", 1));
    // The exchange has four steps: request, B's status reply, B's result and A's reply to that.
    // The assertions below make sure it got as far as the last.
    for (int pass = 0; pass < 4; ++pass) {
        Await(rawA_->Flush());
    }
    ASSERT_EQ(rawB_->Sent().size(), 1u) << "B sent its result";
    ASSERT_EQ(rawA_->Answers().size(), 1u) << "A's status reply to it is going out";
    rawA_->SetConnected(false);
    Await(rawA_->Flush());
    // Neither canceled nor complete: the disconnection must leave alone a request whose result has
    // already come in.
    EXPECT_FALSE(sent.IsCompleted());

    rawA_->ReleaseAnswers();
    EXPECT_EQ(Await(sent), Set("last", true));
}

TEST_F(AsyncIpcPipeTest, AfterDisposeNothingReachesThePipe) {
    SpeakProtocolAtB();
    int raised = 0;
    (void)b_->MessageReceived().Add([&](const plat::ValueSet&, const Respond&) { ++raised; });
    b_->Dispose();
    // A second call must do no harm.
    b_->Dispose();
    EXPECT_EQ(rawB_->MessageReceived().HandlerCount(), 0u);
    EXPECT_EQ(rawB_->ConnectionStateChanged().HandlerCount(), 0u);
    // While B was listening, a message with a type got "ok". The empty answer shows that its
    // handler is gone.
    EXPECT_EQ(Await(rawA_->SendMessageWithResult(Set("type", "message"))), plat::ValueSet{})
        << "no subscriber left: the raw pipe answers empty";
    EXPECT_EQ(raised, 0);
}

// A pipe whose state changes while it is being asked, as a change racing with the check.
class RacingPipe final : public IIpcConnectableDuplexPipe {
public:
    plat::Task<void> SendMessage(plat::ValueSet) override { return plat::CompletedTask(); }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet) override {
        return plat::FromResult(plat::ValueSet{});
    }
    MessageReceivedEvent& MessageReceived() override { return received; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return changed; }
    // The first call returns false but has already switched the state and raised the event. A
    // waiter that checks first and subscribes afterwards would miss the change and wait forever,
    // so it has to subscribe before it asks.
    bool IsConnected() const override {
        const bool before = connected.exchange(true);
        changed.Raise(true);  // the change lands just after the state was read
        return before;
    }
    // Mutable, like the event, because the const IsConnected() changes it.
    mutable std::atomic<bool> connected{false};
    MessageReceivedEvent received;
    mutable ConnectionStateChangedEvent changed;
};

TEST(IpcExtensions, WaitForConnectionCompletesAtOnceMissesNoRacingChangeAndCleansUp) {
    ScopedRecordingLogger log;
    auto [a, b] = MemoryDuplexPipe::CreatePair();
    auto ready = IpcExtensions::WaitForConnection(a);
    // The pipe is already connected, so the wait is over before the call returns and leaves no
    // handler behind.
    EXPECT_TRUE(ready.IsCompleted());
    EXPECT_EQ(a->ConnectionStateChanged().HandlerCount(), 0u);
    EXPECT_TRUE(Logged(*log, level_enum::debug, "already connected"));

    plat::CancellationTokenSource cancel;
    auto waiting = IpcExtensions::WaitForDisconnection(a, cancel.Token());
    // The wait holds one handler while it is pending; every way of ending it has to remove that
    // handler.
    EXPECT_EQ(a->ConnectionStateChanged().HandlerCount(), 1u);
    cancel.Cancel();
    ASSERT_TRUE(Testing::Completes(waiting));
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_EQ(a->ConnectionStateChanged().HandlerCount(), 0u) << "no subscription left";
    EXPECT_TRUE(Logged(*log, level_enum::debug, "wait cancelled"));

    auto disconnected = IpcExtensions::WaitForDisconnection(a);
    a->SetConnected(false);
    Await(disconnected);
    EXPECT_EQ(a->ConnectionStateChanged().HandlerCount(), 0u);
    EXPECT_TRUE(Logged(*log, level_enum::debug, "connectionWaiter, state: False"));

    auto racing = std::make_shared<RacingPipe>();
    auto raced = IpcExtensions::WaitForConnection(racing);
    ASSERT_TRUE(Testing::Completes(raced));
    EXPECT_TRUE(raced.IsCompletedSuccessfully());
    EXPECT_EQ(racing->changed.HandlerCount(), 0u);
}

// A client that keeps each message before it reports success or failure, so a failed send still
// shows up in its list.
class RecordingClient final : public IIpcClientPipe {
public:
    explicit RecordingClient(bool fails) : fails_(fails) {}
    plat::Task<void> SendMessage(plat::ValueSet message) override {
        sent.push_back(std::move(message));
        if (fails_) {
            // The failure is placed in the returned task, so the caller meets it when awaiting,
            // not during the call.
            return plat::FromException(IpcException("B failed"));
        }
        return plat::CompletedTask();
    }
    std::vector<plat::ValueSet> sent;

private:
    bool fails_;
};

TEST(IpcClientComposite, SendsInOrderAndStopsAtTheFirstFailure) {
    auto a = std::make_shared<RecordingClient>(false);
    auto b = std::make_shared<RecordingClient>(true);
    auto c = std::make_shared<RecordingClient>(false);
    // The failing client is in the middle: a must get the message, b gets it and fails, and c must
    // not be reached.
    IpcClientComposite composite({a, b, c});
    try {
        Await(composite.SendMessage(Set("n", 1)));
        ADD_FAILURE() << "the failure was lost";
    } catch (const IpcException& error) {
        EXPECT_EQ(error.Message(), "B failed");
    }
    EXPECT_EQ(a->sent.size(), 1u);
    EXPECT_EQ(b->sent.size(), 1u);
    EXPECT_TRUE(c->sent.empty());

    ScopedRecordingLogger log;
    // The same client fails again, but this call logs the failure at debug level and completes
    // normally.
    Await(IpcExtensions::SendMessageSafe(b, Set("n", 2)));
    EXPECT_TRUE(Logged(*log, level_enum::debug, "ex=Brindlewave.Ipc.IpcException - B failed"));
}

TEST(IpcTypes, FailureTypesAndCoderValues) {
    const IpcException ipc("text");
    EXPECT_EQ(ipc.TypeName(), "Brindlewave.Ipc.IpcException");
    EXPECT_EQ(ipc.HResult(), -2146233088);
    const DeserializationException deserialization("bad");
    // Read through the base type to show that the name comes from the actual type of the
    // exception.
    const IpcException& base = deserialization;
    EXPECT_EQ(base.TypeName(), "Brindlewave.Ipc.DeserializationException");
    EXPECT_EQ(CommunicationException().Message(),
              "Exception of type 'Brindlewave.Ipc.CommunicationException' was thrown.");
    EXPECT_EQ(DecryptionException().TypeName(), "Brindlewave.Ipc.DecryptionException");

    const AsyncIpcMessageCoder coder;
    // A missing key gives a default value, here empty text. A value of the wrong type throws
    // instead, which is what the status table above relies on for a numeric "type".
    EXPECT_EQ(AsyncIpcMessageCoder::GetRequestValue<std::string>({}, "type"), "");
    EXPECT_EQ(
        AsyncIpcMessageCoder::GetRequestValue<plat::ValueSet>(Set("type", "message"), "payload"),
        plat::ValueSet{});
    EXPECT_THROW((void)AsyncIpcMessageCoder::GetRequestValue<std::string>(Set("type", 1), "type"),
                 plat::InvalidCastException);
    // The message parser turns down a result with an empty optional instead of an exception, so
    // one request can be tried against both parsers.
    EXPECT_EQ(coder.TryParseMessage(coder.BuildResultRequest(Set("r", 1), 3)), std::nullopt);
    EXPECT_EQ(coder.TryParseResult(coder.BuildResultRequest(Set("r", 1), 3)), Set("r", 1));
    EXPECT_EQ(coder.TryGetIdFromRequest(coder.BuildMessageRequest(Set("m", 1))), std::nullopt);
    // Negative ids pass through unchanged. A missing id is shown by the empty optional, not by a
    // special number.
    EXPECT_EQ(coder.TryGetIdFromRequest(coder.BuildMessageRequest(Set("m", 1), -5)), -5);
}

}  // namespace
}  // namespace Brindlewave::Ipc
