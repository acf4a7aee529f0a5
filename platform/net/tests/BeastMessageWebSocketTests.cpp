/*
 * Runs the Beast WebSocket against a Python peer process on loopback, and once against a port that
 * refuses connections. The fixture connects its socket before each test, and a recorder attached
 * before that collects the messages and closes to wait for. Lines read from the peer show the
 * close code as the other end saw it, so both sides of a close are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "MessageRecorder.h"
#include "WebSocketPeer.h"
#include "plat/Exception.h"
#include "plat/net/BeastMessageWebSocket.h"
#include "plat/net/testing/ClosedLoopbackPort.h"

namespace plat::net {
namespace {

using testing::Recorder;
using testing::WebSocketPeer;

class BeastMessageWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // peer.
        ASSERT_FALSE(peer_.Port().empty()) << "the python peer did not start";
        socket_->SetSupportedProtocols({"chat"});
        socket_->ConnectAsync("ws://127.0.0.1:" + peer_.Port() + "/echo").Get();
    }

    static Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

    WebSocketPeer peer_{std::string(LINKDECK_TEST_DATA) + "/websocket_peer.py"};
    std::shared_ptr<IMessageWebSocket> socket_ = CreateBeastMessageWebSocket();
    // Declared after socket_, which it is built from, and attached before SetUp connects, so no
    // early event is lost.
    Recorder recorder_{*socket_};
};

TEST_F(BeastMessageWebSocketTest, EchoesBinaryAndDeliversTextAsUtf8) {
    EXPECT_EQ(socket_->Information().Protocol, "chat");
    socket_->SendAsync({0, 1, 255}).Get();
    // The peer answers a "text:" message with a text frame that lacks the prefix. The bytes C3 A9
    // are one UTF-8 character and must come back unchanged.
    socket_->SendAsync(Of("text:h\xC3\xA9llo")).Get();
    ASSERT_TRUE(recorder_.WaitMessages(2));
    const auto messages = recorder_.Messages();
    EXPECT_EQ(messages[0].messageType, SocketMessageType::Binary);
    EXPECT_EQ(messages[0].data, Bytes({0, 1, 255}));
    EXPECT_EQ(messages[1].messageType, SocketMessageType::Utf8);
    EXPECT_EQ(messages[1].data, Of("h\xC3\xA9llo"));
}

TEST_F(BeastMessageWebSocketTest, ClosesWithAndWithoutStatus) {
    // Without status on the fixture's socket, with one on a second socket to the same peer.
    socket_->CloseWithoutStatus();
    ASSERT_TRUE(recorder_.WaitClosed());
    // 1005 is the WebSocket code for a close frame that carried no status; it is reported locally
    // and not sent.
    EXPECT_EQ(peer_.ReadLine(), "closed 1005");
    EXPECT_EQ(recorder_.Closes()[0].code, 1005);

    auto second = CreateBeastMessageWebSocket();
    Recorder secondRecorder(*second);
    second->ConnectAsync("ws://127.0.0.1:" + peer_.Port() + "/").Get();
    // This socket offers no protocols, so none is agreed on.
    EXPECT_EQ(second->Information().Protocol, "");
    second->Close(4000, "done");
    ASSERT_TRUE(secondRecorder.WaitClosed());
    EXPECT_EQ(peer_.ReadLine(), "closed 4000");
    EXPECT_EQ(secondRecorder.Closes()[0].code, 4000);
    EXPECT_EQ(secondRecorder.Closes()[0].reason, "done");
    EXPECT_THROW(second->SendAsync({1}).Get(), PlatformException);
}

TEST_F(BeastMessageWebSocketTest, RefusesUnsendableCloseAndKeepsTheConnection) {
    EXPECT_THROW(socket_->Close(999, ""), ArgumentException);
    // A control frame holds 125 bytes and the code takes two, so 123 is the longest reason and 124
    // the first that fails.
    EXPECT_THROW(socket_->Close(1000, std::string(124, 'x')), ArgumentException);
    // The echo shows that the refused closes left the connection usable.
    socket_->SendAsync({7}).Get();
    ASSERT_TRUE(recorder_.WaitMessages(1));
}

TEST_F(BeastMessageWebSocketTest, MessageOverTheLimitFailsTheConnection) {
    // The peer drops the prefix, so its reply is exactly one byte over the limit. Close code 1009
    // stands for a message that is too big.
    std::string big = "text:" + std::string(kMaxWebSocketMessageBytes + 1, 'a');
    socket_->SendAsync(Of(big)).Get();
    ASSERT_TRUE(recorder_.WaitClosed());
    EXPECT_EQ(recorder_.Closes()[0].code, 1009);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST(BeastMessageWebSocketConnectTest, ClosedPortIsRefused) {
    const testing::ClosedLoopbackPort closed;
    auto socket = CreateBeastMessageWebSocket();
    try {
        socket->ConnectAsync(closed.Origin("ws") + "/").Get();
        FAIL() << "connected to a closed port";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.HResult(), kConnectionRefused);
    }
    // There is no Get here: a wrong scheme throws from the call itself, whereas the refused
    // connection above is reported as a PlatformException with its code.
    EXPECT_THROW((void)socket->ConnectAsync("http://127.0.0.1/"), ArgumentException);
}

}  // namespace
}  // namespace plat::net
