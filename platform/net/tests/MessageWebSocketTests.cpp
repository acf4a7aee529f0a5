/*
 * Checks the rules for close codes and reasons, then the in-memory socket that tests steer by
 * hand. The test plays the peer: it accepts or refuses connects, holds or fails sends, and
 * delivers messages and closes. Results are read back from the socket's own records and from a
 * Recorder.
 */
#include <gtest/gtest.h>

#include <thread>

#include "plat/Exception.h"
#include "MessageRecorder.h"
#include "plat/net/MemoryMessageWebSocket.h"

namespace plat::net {
namespace {

using testing::Recorder;

TEST(MessageWebSocketCloseTest, OnlySendableCodesAndShortReasonsPass) {
    struct Case {
        std::int32_t code;
        std::size_t reasonBytes;
        bool valid;
    };
    // Covers both edges of the range, 1000 and 4999, and of the reason length, 123 and 124 bytes.
    // 1005, 1006 and 1015 lie inside the range but are reserved for local reporting and can't be
    // sent.
    const Case cases[] = {
        {1000, 0, true},    {4999, 123, true}, {999, 0, false},  {5000, 0, false},
        {1005, 0, false},   {1006, 0, false},  {1015, 0, false}, {1000, 124, false},
        {1001, 10, true},   {0, 0, false},     {-1, 0, false},
    };
    for (const auto& c : cases) {
        const std::string reason(c.reasonBytes, 'r');
        if (c.valid) {
            EXPECT_NO_THROW(ValidateClose(c.code, reason)) << c.code;
        } else {
            EXPECT_THROW(ValidateClose(c.code, reason), ArgumentException) << c.code;
        }
    }
}

TEST(MemoryMessageWebSocketTest, ConnectsSendsReceivesAndClosesWithoutStatus) {
    MemoryMessageWebSocket socket;
    Recorder recorder(socket);
    socket.SetSupportedProtocols({"chat"});
    auto connect = socket.ConnectAsync("ws://peer/x");
    // Accepts a connect that is already pending; other tests accept in advance, and both orders
    // have to work.
    socket.AcceptConnect("chat");
    connect.Get();
    EXPECT_EQ(socket.Information().Protocol, "chat");
    EXPECT_EQ(socket.OfferedProtocols(), std::vector<std::string>{"chat"});

    socket.SendAsync({1, 2, 3}).Get();
    EXPECT_EQ(socket.Sent(), std::vector<Bytes>{Bytes({1, 2, 3})});

    socket.DeliverText("hi");
    socket.DeliverBinary({9});
    ASSERT_TRUE(recorder.WaitMessages(2));
    const auto messages = recorder.Messages();
    EXPECT_EQ(messages[0].messageType, SocketMessageType::Utf8);
    EXPECT_EQ(messages[0].data, Bytes({'h', 'i'}));
    EXPECT_EQ(messages[1].messageType, SocketMessageType::Binary);
    // Events must arrive on another thread, not from inside the Deliver call.
    EXPECT_NE(recorder.Threads()[0], std::this_thread::get_id());

    socket.CloseWithoutStatus();
    ASSERT_TRUE(recorder.WaitClosed());
    EXPECT_EQ(recorder.Closes()[0].code, 1005);
    ASSERT_EQ(socket.CloseFrames().size(), 1U);
    // The frame itself carries no code; the 1005 above exists only in the local event.
    EXPECT_FALSE(socket.CloseFrames()[0].code.has_value());
    // Delivery after the close only has to pass without throwing.
    socket.DeliverText("late");
    EXPECT_THROW(socket.SendAsync({1}).Get(), PlatformException);
}

TEST(MemoryMessageWebSocketTest, RefusedConnectFailsWithItsCode) {
    MemoryMessageWebSocket socket;
    socket.RefuseConnect(kConnectionRefused);
    try {
        socket.ConnectAsync("ws://peer/").Get();
        FAIL() << "connect succeeded";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.HResult(), kConnectionRefused);
    }
}

TEST(MemoryMessageWebSocketTest, HeldAndFailedSendsCompleteOnRelease) {
    MemoryMessageWebSocket socket;
    socket.AcceptConnect();
    socket.ConnectAsync("ws://peer/").Get();
    // Affects one send, which stays incomplete until it is released.
    socket.HoldNextSend();
    auto held = socket.SendAsync({1});
    EXPECT_FALSE(held.IsCompleted());
    socket.ReleaseHeldSend();
    held.Get();
    socket.FailNextSend(kFail);
    EXPECT_THROW(socket.SendAsync({2}).Get(), PlatformException);
    // Only the released {1} counts as sent; the failed {2} leaves no record.
    EXPECT_EQ(socket.Sent().size(), 1U);
}

TEST(MemoryMessageWebSocketTest, PeerCloseCarriesItsCodeOnce) {
    MemoryMessageWebSocket socket;
    Recorder recorder(socket);
    socket.AcceptConnect();
    socket.ConnectAsync("ws://peer/").Get();
    socket.CloseFromPeer(4000, "bye");
    // A second close from the peer is ignored, so the first code and reason stand.
    socket.CloseFromPeer(4001, "again");
    ASSERT_TRUE(recorder.WaitClosed());
    // The code is still checked after the connection has closed, while the valid close below does
    // nothing and raises no second event.
    EXPECT_THROW(socket.Close(1005, ""), ArgumentException);
    socket.Close(1000, "");
    EXPECT_EQ(recorder.Closes().size(), 1U);
    EXPECT_EQ(recorder.Closes()[0].code, 4000);
    EXPECT_EQ(recorder.Closes()[0].reason, "bye");
}

}  // namespace
}  // namespace plat::net
