// The script's WebSocket over the Beast socket, against the loopback python peer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/WebSocket.h"
#include "Support/Loops.h"
#include "WebSocketPeer.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/net/testing/ClosedLoopbackPort.h"

namespace LinkdeckPwa::WebObjects::Networking {
namespace {

using LinkdeckPwa::Testing::Flush;
using LinkdeckPwa::Testing::RunOn;
using LinkdeckPwa::Testing::ThreadOf;
using State = WebSocket::ConnectionState;
using Bytes = std::vector<std::uint8_t>;

// Copies the chars one to one with no conversion, so non-ASCII text has to be written as its UTF-8
// bytes.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the object raised, in order, with the state it was in; safe from any thread.
class Events {
public:
    // The handlers hold plain references, so this record and the socket must both outlive any call
    // to them. A shared pointer to the socket captured here would make the socket keep itself
    // alive.
    void Attach(WebSocket& socket) {
        socket.Onopen([this, &socket] { Add("open", socket); });
        socket.Onclose([this, &socket] { Add("close", socket); });
        socket.Oneror([this, &socket](const std::string&) { Add("error", socket); });
        socket.Onmessage([this](std::shared_ptr<MessageEventData> data) {
            // Locks here instead of going through Add, which would lock the same non-recursive
            // mutex again. One lock covers both vectors, so a logged "message" always has its
            // bytes in messages_.
            std::lock_guard lock(mutex_);
            messages_.push_back(data->Data());
            log_.push_back("message");
            Wake();
        });
    }
    // Waits until `count` events have come (20 s at most) and returns them.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate looks at the whole log, so events that came before the call count too. On
        // a time-out the shorter log is returned, and the caller's comparison shows what is
        // missing.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return log_.size() >= count; });
        return log_;
    }
    std::vector<std::string> Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<Bytes> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    void Add(const std::string& what, const WebSocket& socket) {
        std::lock_guard lock(mutex_);
        // Gives lines such as "open 1" or "close 3", with the state read while the handler runs
        // rather than later, when it may have moved on.
        log_.push_back(what + " " + std::to_string(static_cast<int>(socket.ReadyState())));
        Wake();
    }
    void Wake() { changed_.notify_all(); }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::vector<Bytes> messages_;
};

class WebSocketPeerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test tries to connect with an
    // empty port.
    void SetUp() override { ASSERT_FALSE(peer_.Port().empty()) << "the python peer did not start"; }

    std::shared_ptr<WebSocket> Open() {
        // Creating and attaching happen in one call on the loop's thread, so an open event
        // delivered on that loop can't slip in before its handler is set.
        auto socket = RunOn(*loop_, [this] {
            auto created = WebSocket::Create("ws://127.0.0.1:" + peer_.Port() + "/");
            events_.Attach(*created);
            return created;
        });
        EXPECT_EQ(events_.WaitFor(1), std::vector<std::string>{"open 1"});
        return socket;
    }

    plat::net::testing::WebSocketPeer peer_{std::string(NET_TEST_DATA) + "/websocket_peer.py"};
    Events events_;
    // Ends first: no handler runs once the events' record has gone.
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("script");
};

TEST_F(WebSocketPeerTest, EchoesBinaryReceivesTextAsUtf8AndClosesWithoutStatus) {
    auto socket = Open();
    EXPECT_EQ(socket->Protocol().value_or(""), "") << "no subprotocol is asked for";
    RunOn(*loop_, [&] {
        socket->Send({0, 1, 255});
        // The peer answers with what follows "text:" as a text message. It arrives as bytes like
        // any other: h, C3, A9.
        socket->Send(Of("text:h\xC3\xA9"));
    });
    // One open event and two messages.
    EXPECT_EQ(events_.WaitFor(3).size(), 3u);
    EXPECT_EQ(events_.Messages(), (std::vector<Bytes>{{0, 1, 255}, Of("h\xC3\xA9")}));

    RunOn(*loop_, [&] { socket->Close(); });
    // In the WebSocket protocol 1005 stands for a close frame that carried no status code, which
    // is what Close without arguments sends.
    EXPECT_EQ(peer_.ReadLine(), "closed 1005");
    EXPECT_EQ(events_.WaitFor(4).back(), "close 3");
    // Lets the loop run what is still queued, so that a second close event would show up in the
    // count.
    Flush(*loop_);
    EXPECT_EQ(events_.Log().size(), 4u);
}

TEST_F(WebSocketPeerTest, ARefusedCloseEndsAtOnceAndDropsTheConnection) {
    auto socket = Open();
    // 999 lies just below 1000, where the protocol's close codes begin. The call is refused, yet
    // the socket is Closed as soon as it returns, and no close or error event follows.
    RunOn(*loop_, [&] { socket->Close(999); });
    EXPECT_EQ(socket->ReadyState(), State::Closed);
    // The peer sees the connection end without a close frame: nothing is left open.
    EXPECT_EQ(peer_.ReadLine(), "closed 1006");
    Flush(*loop_);
    EXPECT_EQ(events_.Log(), std::vector<std::string>{"open 1"});
}

// Completes once the object has logged its failure, which it does first when handling one.
class ErrorLineLogger final : public Brindlewave::UiCommon::ILogger {
public:
    void Log(Brindlewave::UiCommon::level_enum, std::string_view, std::string_view) override {}
    void LogPrivate(Brindlewave::UiCommon::level_enum, std::string_view, std::string_view,
                    std::string_view pii) override {
        if (pii.starts_with("error=")) {
            // Tolerates a second matching line, since the task can be completed once only.
            logged.TrySetResult();
        }
    }
    void Dispose() override {}

    plat::TaskCompletionSource<void> logged;
};

TEST(WebSocketClosedPortTest, CallsTheErrorHandlerOnceWhenSetAndEndsClosed) {
    const plat::net::testing::ClosedLoopbackPort closed;
    const auto url = closed.Origin("ws") + "/";
    auto loop = plat::EventLoop::Start("script");
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "with a handler" : "without one");
        // A new logger for each pass, because its task stays completed after the first failure.
        auto logger = std::make_shared<ErrorLineLogger>();
        Brindlewave::Testing::ScopedLoggerImpl scoped(logger);
        // Atomic because the handlers count on the loop's thread while the test reads from its
        // own.
        std::atomic<int> errors{0};
        std::atomic<int> others{0};
        auto socket = RunOn(*loop, [&] {
            auto created = WebSocket::Create(url);
            if (withHandler) {
                created->Oneror([&](const std::string& text) {
                    EXPECT_FALSE(text.empty());
                    ++errors;
                });
            }
            created->Onopen([&] { ++others; });
            created->Onclose([&] { ++others; });
            return created;
        });
        // The rest of the failure's handling follows in the same turn of the loop.
        ASSERT_TRUE(logger->logged.GetTask().WaitFor(std::chrono::seconds(20)));
        Flush(*loop);
        EXPECT_EQ(socket->ReadyState(), State::Closed);
        EXPECT_EQ(errors.load(), withHandler ? 1 : 0);
        // A connection that was never opened raises neither open nor close.
        EXPECT_EQ(others.load(), 0);
        // Releases the test's reference on the loop's thread, while the counters its handlers
        // refer to still exist.
        RunOn(*loop, [&] { socket.reset(); });
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Networking
