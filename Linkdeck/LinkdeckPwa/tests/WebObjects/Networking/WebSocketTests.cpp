/*
 * Drives a WebSocket object against an in-memory platform socket and checks its states, events and
 * buffered byte count. The fixture owns an event loop and the fake platform socket, and Make
 * creates the object on that loop. The tests then script the peer from their own thread by
 * accepting, refusing, delivering or failing, while handlers answer on the loop. Completion
 * sources carry handler results back to the test thread through Await, and Flush is used where a
 * test has to show that nothing further arrives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LinkdeckPwa/WebObjects/Networking/WebSocket.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/net/MemoryMessageWebSocket.h"

namespace LinkdeckPwa::WebObjects::Networking {
namespace {

using LinkdeckPwa::Testing::Flush;
using LinkdeckPwa::Testing::RunOn;
using LinkdeckPwa::Testing::ThreadOf;
using State = WebSocket::ConnectionState;

template <typename T>
T Await(const plat::TaskCompletionSource<T>& source) {
    // The time limit is a non-fatal expectation, so Get still runs after a timeout has been
    // recorded.
    auto task = source.GetTask();
    EXPECT_TRUE(task.WaitFor(std::chrono::seconds(20)));
    return task.Get();
}

class WebSocketObjectTest : public ::testing::Test {
protected:
    // Create throws on a thread without a synchronization context, so the object has to be built
    // on the loop and not on the test thread.
    std::shared_ptr<WebSocket> Make() {
        return RunOn(*loop_, [this] { return WebSocket::Create("ws://peer/x", platform_); });
    }

    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("script");
    std::shared_ptr<plat::net::MemoryMessageWebSocket> platform_ =
        std::make_shared<plat::net::MemoryMessageWebSocket>();
};

TEST_F(WebSocketObjectTest, NeedsASynchronizationContext) {
    EXPECT_THROW((void)WebSocket::Create("ws://peer/", platform_), plat::InvalidOperationException);
}

TEST_F(WebSocketObjectTest, OpensDeliversBytesAndClosesWithoutStatus) {
    const auto loopThread = ThreadOf(*loop_);
    auto socket = Make();
    EXPECT_EQ(socket->ReadyState(), State::Connecting);
    EXPECT_EQ(socket->BinaryType(), "arraybuffer");
    plat::TaskCompletionSource<std::thread::id> opened;
    plat::TaskCompletionSource<std::vector<std::uint8_t>> message;
    plat::TaskCompletionSource<State> closed;
    // The handler passes out its thread id, so the test can show that the event ran on the loop
    // although AcceptConnect was called from the test thread.
    socket->Onopen([&] { opened.TrySetResult(std::this_thread::get_id()); });
    socket->Onmessage([&](std::shared_ptr<MessageEventData> data) {
        EXPECT_EQ(std::this_thread::get_id(), loopThread);
        message.TrySetResult(data->Data());
    });
    socket->Onclose([&] { closed.TrySetResult(socket->ReadyState()); });
    platform_->AcceptConnect("chat");
    EXPECT_EQ(Await(opened), loopThread);
    EXPECT_EQ(socket->ReadyState(), State::Open);
    EXPECT_EQ(socket->Protocol(), "chat");

    // Text reaches the handler as its raw UTF-8 bytes: the two characters here become three bytes,
    // 68 C3 A9 in hex.
    platform_->DeliverText("h\xC3\xA9");
    EXPECT_EQ(Await(message), std::vector<std::uint8_t>({'h', 0xC3, 0xA9}));

    socket->Close();
    EXPECT_EQ(Await(closed), State::Closed);
    // Close without arguments still sends one close frame, but that frame carries no status code.
    ASSERT_EQ(platform_->CloseFrames().size(), 1U);
    EXPECT_FALSE(platform_->CloseFrames()[0].code.has_value());
}

TEST_F(WebSocketObjectTest, RefusedCloseEndsAtOnceAndDeliversNothingMore) {
    auto socket = Make();
    std::atomic<int> events{0};
    socket->Onmessage([&](std::shared_ptr<MessageEventData>) { ++events; });
    socket->Onclose([&] { ++events; });
    platform_->AcceptConnect();
    Flush(*loop_);
    // The refused code 999 moves the state to Closed before the call returns. No close frame goes
    // out and the close handler isn't called, so the later text and peer close must leave the
    // counter at 0.
    socket->Close(999);
    EXPECT_EQ(socket->ReadyState(), State::Closed);
    platform_->DeliverText("late");
    platform_->CloseFromPeer(1000);
    // The platform's event thread and then the loop have had their chance to deliver.
    Flush(*loop_);
    EXPECT_EQ(events.load(), 0);
    EXPECT_TRUE(platform_->CloseFrames().empty());
}

TEST_F(WebSocketObjectTest, BufferedAmountFollowsHeldAndFailedSends) {
    auto socket = Make();
    platform_->AcceptConnect();
    Flush(*loop_);
    plat::TaskCompletionSource<std::string> error;
    socket->Oneror([&](const std::string& text) { error.TrySetResult(text); });

    // Holding the send keeps its three bytes pending, which makes the count of 3 observable before
    // the release brings it back to 0.
    platform_->HoldNextSend();
    RunOn(*loop_, [&] { socket->Send({1, 2, 3}); });
    EXPECT_EQ(socket->BufferedAmount(), 3);
    platform_->ReleaseHeldSend();
    Flush(*loop_);
    EXPECT_EQ(socket->BufferedAmount(), 0);

    // A failed send also gives its bytes back to the count, so two bytes go in and 0 remain. It
    // reports the error text and leaves the socket Closed.
    platform_->FailNextSend(plat::net::kFail);
    RunOn(*loop_, [&] { socket->Send({4, 5}); });
    EXPECT_EQ(Await(error), "The WebSocket operation failed.");
    EXPECT_EQ(socket->BufferedAmount(), 0);
    EXPECT_EQ(socket->ReadyState(), State::Closed);
}

TEST_F(WebSocketObjectTest, RefusedConnectCallsTheErrorHandlerOnceWhenSet) {
    // Each round needs a new platform socket, since the one before has already refused its
    // connection. The round without an error handler shows that a refusal still ends in Closed.
    for (const bool withHandler : {true, false}) {
        platform_ = std::make_shared<plat::net::MemoryMessageWebSocket>();
        std::atomic<int> errors{0};
        std::atomic<int> others{0};
        auto socket = RunOn(*loop_, [&] {
            auto created = WebSocket::Create("ws://peer/", platform_);
            if (withHandler) {
                created->Oneror([&](const std::string&) { ++errors; });
            }
            created->Onopen([&] { ++others; });
            created->Onclose([&] { ++others; });
            return created;
        });
        platform_->RefuseConnect(plat::net::kConnectionRefused);
        Flush(*loop_);
        // The second flush gives work that was posted during the first one a chance to run before
        // the counters are read.
        Flush(*loop_);
        EXPECT_EQ(errors.load(), withHandler ? 1 : 0);
        EXPECT_EQ(others.load(), 0);
        EXPECT_EQ(socket->ReadyState(), State::Closed);
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Networking
