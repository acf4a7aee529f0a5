#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PwaPeerTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Support/ChannelHelpers.h"
#include "Support/MainDispatcher.h"
#include "Support/Loops.h"
#include "Support/Packets.h"
#include "Support/TestData.h"
#include "plat/webrtc/InMemoryEngine.h"
#include "proto_entities/rpc/rpc.pb.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {
namespace {

using plat::webrtc::DataBuffer;
using plat::webrtc::InMemoryDataChannel;
using Testing::Bytes;
using Testing::DecodePacket;
using Testing::Fixture;
using Testing::Flush;
using Testing::Pattern;
using Testing::PeerInbox;
using Testing::RunOn;
using Testing::ScopedMainDispatcher;
using Testing::ThreadOf;
using WebRtc::RTCDataChannelWA;

using Flat = PwaPeerTransport::FlattenRpcMessage;

Bytes Encode(const RPC::Message& message) {
    const auto text = message.SerializeAsString();
    return {text.begin(), text.end()};
}

// What script saw of one transport, in order, with the thread of each event.
class ScriptView {
public:
    explicit ScriptView(PwaPeerTransport& transport) {
        transport.add_Connected([this] { Record("connected"); });
        transport.add_Disconnected([this] { Record("disconnected"); });
        transport.add_Error([this](const std::string& text) { Record("error:" + text); });
        transport.add_SendBufferChanged([this] { Record("sendbufferchanged"); });
    }

    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

// Two transports on the two ends of an open channel, their channel objects made on the
// script (UI) loop, which is also the main dispatcher.
class PeerTransportTest : public ::testing::Test {
protected:
    PeerTransportTest() {
        std::tie(a_, b_) = engine_.CreateChannelPair("rpc", "");
        wire_ = std::make_unique<PeerInbox>(b_);
        channel_a_ = RunOn(*ui_, [this] { return RTCDataChannelWA::Create(a_); });
        channel_b_ = RunOn(*ui_, [this] { return RTCDataChannelWA::Create(b_); });
        a_->Open();
        SettleChannels();
        transport_a_ = PwaPeerTransport::Create(channel_a_);
        transport_b_ = PwaPeerTransport::Create(channel_b_);
        view_a_ = std::make_unique<ScriptView>(*transport_a_);
        view_b_ = std::make_unique<ScriptView>(*transport_b_);
    }
    ~PeerTransportTest() override {
        transport_a_.reset();
        transport_b_.reset();
        RunOn(*ui_, [this] {
            channel_a_.reset();
            channel_b_.reset();
        });
    }

    // The engine's notifications so far have been handled by the channel objects.
    void SettleChannels() {
        Flush(engine_.SignalingThread());
        Flush(*ui_);
        Flush(*ui_);  // raises that the channel objects' handlers posted
    }
    // Everything that reached `transport` has been received and raised to script.
    void SettleReceiver(PwaPeerTransport& transport) {
        SettleChannels();
        // Twice: joining a message queues its decoding behind the first marker.
        ASSERT_TRUE(transport.WhenReceiveQueueDrained().WaitFor(Testing::kDeadline));
        ASSERT_TRUE(transport.WhenReceiveQueueDrained().WaitFor(Testing::kDeadline));
        Flush(*ui_);
    }
    // Moves what A queued to B and waits until B has raised it.
    void DeliverToB() {
        a_->DrainAll();
        SettleReceiver(*transport_b_);
    }

    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    ScopedMainDispatcher main_dispatcher_{*ui_};
    plat::webrtc::InMemoryEngine engine_;
    std::shared_ptr<InMemoryDataChannel> a_;
    std::shared_ptr<InMemoryDataChannel> b_;
    std::unique_ptr<PeerInbox> wire_;
    std::shared_ptr<RTCDataChannelWA> channel_a_;
    std::shared_ptr<RTCDataChannelWA> channel_b_;
    std::shared_ptr<PwaPeerTransport> transport_a_;
    std::shared_ptr<PwaPeerTransport> transport_b_;
    std::unique_ptr<ScriptView> view_a_;
    std::unique_ptr<ScriptView> view_b_;
};

TEST_F(PeerTransportTest, SetsUpTheChannelAndStartsConnected) {
    EXPECT_EQ(channel_a_->BinaryType(), "arraybuffer");
    EXPECT_EQ(channel_a_->BufferedAmountLowThreshold(), 512'000U);
    EXPECT_TRUE(transport_a_->IsConnected());
    EXPECT_TRUE(transport_a_->CanSend());
}

TEST_F(PeerTransportTest, DeliversALongMessageByteIdenticalInFourPackets) {
    std::vector<Bytes> incoming;
    std::vector<std::thread::id> threads;
    transport_b_->add_Incoming([&](const Bytes& bytes) {
        incoming.push_back(bytes);
        threads.push_back(std::this_thread::get_id());
    });
    const auto message = Pattern(200'000, 5);
    auto sent = transport_a_->Send(message);
    ASSERT_TRUE(sent.IsCompletedSuccessfully()) << "four packets fit at once";
    DeliverToB();

    ASSERT_EQ(incoming.size(), 1U);
    EXPECT_EQ(incoming[0], message);
    EXPECT_EQ(threads[0], ThreadOf(*ui_));
    const auto packets = wire_->WaitFor(4);
    ASSERT_EQ(packets.size(), 4U);
    const int types[] = {0, 1, 1, 2};  // BEGIN, ONGOING, ONGOING, END
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(DecodePacket(packets[i]).type, types[i]);
    }
}

TEST_F(PeerTransportTest, KeepsTheChannelQueueBoundedUnderADrainRate) {
    std::promise<Bytes> incoming;
    transport_b_->add_Incoming([&](const Bytes& bytes) { incoming.set_value(bytes); });
    a_->SetDrainRate(200'000'000);  // ticks of the engine's real clock
    const auto message = Pattern(4 * 1024 * 1024, 1);
    auto sent = transport_a_->Send(message);
    ASSERT_TRUE(sent.WaitFor(Testing::kDeadline));
    EXPECT_NO_THROW(sent.Get());
    EXPECT_LE(a_->PeakBufferedAmount(), 512'499U + MAX_ENCODED_PACKET_SIZE);
    auto arrived = incoming.get_future();
    ASSERT_EQ(arrived.wait_for(Testing::kDeadline), std::future_status::ready);
    EXPECT_EQ(arrived.get(), message);
}

TEST_F(PeerTransportTest, WaitsForADrainBelowTheThresholdAndResumesAtTheFirstPacket) {
    for (std::size_t size : {500, 511'999, 1}) {  // 512,500 queued
        ASSERT_TRUE(a_->Send(DataBuffer{Bytes(size), true}));
    }
    const auto message = Pattern(100'000, 2);
    auto sent = transport_a_->Send(message);
    EXPECT_FALSE(sent.IsCompleted());
    EXPECT_FALSE(transport_a_->CanSend());

    a_->Drain(500);  // 512,000 left: not below the threshold
    SettleChannels();
    EXPECT_EQ(a_->BufferedAmount(), 512'000U);
    EXPECT_FALSE(transport_a_->CanSend());

    a_->Drain(511'999);  // 1 left
    SettleChannels();
    ASSERT_TRUE(sent.IsCompleted());
    EXPECT_TRUE(transport_a_->CanSend());
    EXPECT_EQ(view_a_->Events(), std::vector<std::string>{"sendbufferchanged"});
    a_->DrainAll();
    const auto packets = wire_->WaitFor(5);
    ASSERT_EQ(packets.size(), 5U);
    EXPECT_EQ(DecodePacket(packets[3]).type, 0) << "the first packet goes out first";
}

TEST_F(PeerTransportTest, CanSendIsFalseWhilePausedAndSendBufferChangedFollowsTheResume) {
    // A send that finishes in its first pass raises nothing by itself.
    EXPECT_TRUE(transport_a_->Send(Bytes(1'000)).IsCompletedSuccessfully());
    EXPECT_TRUE(transport_a_->Send({}).IsCompletedSuccessfully());
    SettleChannels();
    EXPECT_TRUE(view_a_->Events().empty());
    a_->DrainAll();  // a drain notice while nothing is pending
    SettleChannels();
    EXPECT_EQ(view_a_->Events(), std::vector<std::string>{"sendbufferchanged"});

    bool can_send_when_raised = false;
    transport_a_->add_SendBufferChanged([&] { can_send_when_raised = transport_a_->CanSend(); });
    auto sent = transport_a_->Send(Pattern(1024 * 1024));
    EXPECT_FALSE(transport_a_->CanSend());
    for (int drains = 0; !sent.IsCompleted() && drains < 100; ++drains) {
        EXPECT_FALSE(transport_a_->CanSend());
        EXPECT_EQ(view_a_->Events().size(), 1U) << "nothing while the send is pending";
        a_->DrainAll();
        SettleChannels();
    }
    ASSERT_TRUE(sent.IsCompletedSuccessfully());
    EXPECT_TRUE(transport_a_->CanSend());
    EXPECT_EQ(view_a_->Events(),
              (std::vector<std::string>{"sendbufferchanged", "sendbufferchanged"}));
    EXPECT_TRUE(can_send_when_raised);
    for (const auto& thread : view_a_->Threads()) {
        EXPECT_EQ(thread, ThreadOf(*ui_));
    }
}

TEST(FlattenRpcMessage, ReducesMessagesToPlainValues) {
    RPC::Message bare_response;
    bare_response.set_type(RPC::Message::RESPONSE);
    RPC::Message response;
    response.set_type(RPC::Message::RESPONSE);
    response.mutable_response()->set_seq(5);
    response.mutable_response()->set_error("bad");
    RPC::Message closed;
    closed.set_type(RPC::Message::CLOSED);
    closed.mutable_closed()->set_reason(RPC::Closed::DISCONNECTED);
    RPC::Message qos;
    qos.set_type(RPC::Message::QOS);
    qos.mutable_qos()->set_service("sms");
    qos.mutable_qos()->set_type(RPC::Qos::CAN_RECEIVE);

    const struct {
        const char* name;
        Bytes bytes;
        Flat flat;
    } table[] = {
        {"a RESPONSE without its response",
         Encode(bare_response),
         {1, "", true, std::nullopt, 0, 0, 0, ""}},
        {"a RESPONSE with an empty payload",
         Encode(response),
         {1, "bad", false, Bytes{}, 5, 0, 0, ""}},
        {"a CLOSED", Encode(closed), {2, "", true, std::nullopt, 0, 3, 0, ""}},
        {"a QOS", Encode(qos), {3, "", true, std::nullopt, 0, 0, 1, "sms"}},
        {"every part at once", Fixture("message_type9_all"), {9, "", true, Bytes{3}, 7, 5, 0, ""}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Flat::FromBytes(row.bytes), row.flat) << row.name;
    }
    EXPECT_THROW((void)Flat::FromBytes(Bytes{0xFF, 0xFF}), plat::FormatException);
}

TEST_F(PeerTransportTest, RaisesRpcMessageBeforeIncomingAndRequestsOnlyAsIncoming) {
    std::vector<std::string> seen;
    transport_b_->add_RpcMessage([&](std::int32_t type, const std::string& error, bool ok,
                                     const std::optional<Bytes>& payload, std::uint32_t seq,
                                     std::int32_t, std::int32_t, const std::string&) {
        seen.push_back("rpc:" + std::to_string(type) + ":" + error + ":" + (ok ? "ok" : "no") +
                       ":" + std::to_string(payload ? payload->size() : 99) + ":" +
                       std::to_string(seq));
    });
    transport_b_->add_Incoming(
        [&](const Bytes& bytes) { seen.push_back("incoming:" + std::to_string(bytes.size())); });

    RPC::Message response;
    response.set_type(RPC::Message::RESPONSE);
    response.mutable_response()->set_seq(7);
    response.mutable_response()->set_ok(true);
    response.mutable_response()->set_payload("xyz");
    const auto response_bytes = Encode(response);
    ASSERT_TRUE(transport_a_->Send(response_bytes).IsCompletedSuccessfully());
    ASSERT_TRUE(transport_a_->SerializeAndSend("a", std::nullopt, 0).IsCompletedSuccessfully());
    DeliverToB();

    EXPECT_EQ(seen, (std::vector<std::string>{"rpc:1::ok:3:7",
                                              "incoming:" + std::to_string(response_bytes.size()),
                                              "incoming:5"}));
}

TEST_F(PeerTransportTest, DecodesNothingWithoutAnRpcMessageSubscriber) {
    std::vector<Bytes> incoming;
    transport_b_->add_Incoming([&](const Bytes& bytes) { incoming.push_back(bytes); });
    ASSERT_TRUE(transport_a_->Send(Bytes{0xFF, 0xFF}).IsCompletedSuccessfully());
    DeliverToB();
    EXPECT_EQ(incoming, (std::vector<Bytes>{{0xFF, 0xFF}}));
    EXPECT_TRUE(view_b_->Events().empty()) << "no decoding, so no error";

    transport_b_->add_RpcMessage([](auto&&...) { FAIL() << "nothing to raise"; });
    ASSERT_TRUE(transport_a_->Send(Bytes{0xFF, 0xFF}).IsCompletedSuccessfully());
    DeliverToB();
    ASSERT_EQ(view_b_->Events().size(), 1U);
    EXPECT_EQ(view_b_->Events()[0].rfind("error:", 0), 0U);
    EXPECT_EQ(incoming.size(), 2U) << "the transport goes on receiving";
}

TEST_F(PeerTransportTest, KeepsNoEventForLaterSubscribersAndDropsThemWhileNotInvocable) {
    std::vector<Bytes> incoming;
    ASSERT_TRUE(transport_a_->Send(Bytes{1}).IsCompletedSuccessfully());
    DeliverToB();  // nobody listens to Incoming yet
    transport_b_->add_Incoming([&](const Bytes& bytes) { incoming.push_back(bytes); });

    transport_b_->SetIsInvocable(false);
    ASSERT_TRUE(transport_a_->Send(Bytes{2}).IsCompletedSuccessfully());
    DeliverToB();
    transport_b_->SetIsInvocable(true);
    ASSERT_TRUE(transport_a_->Send(Bytes{3}).IsCompletedSuccessfully());
    DeliverToB();
    EXPECT_EQ(incoming, std::vector<Bytes>{{3}});
}

TEST_F(PeerTransportTest, ReportsAChannelErrorThenTheCloseAndFailsLaterSends) {
    a_->Close("ice failed");
    SettleReceiver(*transport_b_);
    SettleReceiver(*transport_a_);
    EXPECT_EQ(view_b_->Events(), (std::vector<std::string>{"error:ice failed", "disconnected"}));
    EXPECT_FALSE(transport_b_->IsConnected());
    auto sent = transport_b_->Send(Bytes{1});
    ASSERT_TRUE(sent.IsFaulted());
    EXPECT_THROW(sent.Get(), plat::InvalidOperationException);
}

TEST_F(PeerTransportTest, AfterDetachACloseRaisesNothingAndSendingStillReachesTheChannel) {
    transport_b_->Detach();
    std::vector<Bytes> incoming;
    transport_a_->add_Incoming([&](const Bytes& bytes) { incoming.push_back(bytes); });
    ASSERT_TRUE(transport_b_->Send(Bytes{4}).IsCompletedSuccessfully());
    b_->DrainAll();
    SettleReceiver(*transport_a_);
    EXPECT_EQ(incoming, std::vector<Bytes>{{4}});

    a_->Close();
    SettleReceiver(*transport_b_);
    SettleReceiver(*transport_a_);
    // The drain notice still reaches B: only the four channel events were let go.
    EXPECT_EQ(view_b_->Events(), std::vector<std::string>{"sendbufferchanged"});
    EXPECT_TRUE(transport_b_->IsConnected());
    EXPECT_EQ(view_a_->Events(), std::vector<std::string>{"disconnected"});
}

TEST_F(PeerTransportTest, AClosePendingSendFailsInsteadOfWaitingForever) {
    ASSERT_TRUE(a_->Send(DataBuffer{Bytes(600'000), true}));
    auto sent = transport_a_->Send(Bytes(10));
    ASSERT_FALSE(sent.IsCompleted());
    a_->Close();
    SettleReceiver(*transport_a_);
    ASSERT_TRUE(sent.IsFaulted());
    EXPECT_TRUE(transport_a_->CanSend());
}

TEST(PeerTransportOnAClosedChannel, RaisesConnectedWhenTheChannelOpens) {
    auto ui = plat::EventLoop::Start("ui");
    ScopedMainDispatcher main_dispatcher(*ui);
    plat::webrtc::InMemoryEngine engine;
    auto [a, b] = engine.CreateChannelPair("rpc", "");
    auto channel = RunOn(*ui, [&a = a] { return RTCDataChannelWA::Create(a); });
    auto transport = PwaPeerTransport::Create(channel);
    EXPECT_TRUE(transport->IsConnected()) << "true from construction";
    std::promise<std::thread::id> connected;
    transport->add_Connected([&] { connected.set_value(std::this_thread::get_id()); });
    a->Open();
    auto raised = connected.get_future();
    ASSERT_EQ(raised.wait_for(Testing::kDeadline), std::future_status::ready);
    EXPECT_EQ(raised.get(), ThreadOf(*ui));
    transport.reset();
    RunOn(*ui, [&] { channel.reset(); });
}

// A main dispatcher that holds the first thread posting to it until the test lets it go.
// Posted work is dropped: the raise is not what it is for.
class GateDispatcher final : public Brindlewave::Threading::IDispatcher {
public:
    [[nodiscard]] bool HasThreadAccess() const override { return false; }
    std::latch entered{1};
    std::latch release{1};

protected:
    plat::Task<void> DoInvoke(Brindlewave::Threading::Action) override { return Hold(); }
    plat::Task<void> DoInvokeTask(Brindlewave::Threading::AsyncAction) override { return Hold(); }

private:
    plat::Task<void> Hold() {
        if (!held_.exchange(true)) {
            entered.count_down();
            release.wait();
        }
        return plat::CompletedTask();
    }
    std::atomic<bool> held_{false};
};

TEST_F(PeerTransportTest, ReleasingTheLastReferenceOnTheReceiveLoopDoesNotJoinItself) {
    auto gate = std::make_shared<GateDispatcher>();
    ScopedMainDispatcher gated(gate);
    channel_a_->BufferedAmountLowThreshold(0);  // A posts nothing of its own
    transport_b_->add_Incoming([](const Bytes&) {});
    ASSERT_TRUE(transport_a_->Send(Bytes{1}).IsCompletedSuccessfully());
    a_->DrainAll();
    gate->entered.wait();  // B's receive loop is inside a work item holding B
    std::weak_ptr<PwaPeerTransport> weak = transport_b_;
    transport_b_.reset();
    EXPECT_FALSE(weak.expired());
    gate->release.count_down();  // the last reference goes on the receive loop
    auto released = std::async(std::launch::async, [&] {
        while (!weak.expired()) {
            std::this_thread::yield();
        }
    });
    ASSERT_EQ(released.wait_for(Testing::kDeadline), std::future_status::ready);
}

TEST_F(PeerTransportTest, ACloseRacingSendsIsClean) {
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load()) {
            (void)transport_a_->Send(Pattern(200'000));
            (void)transport_a_->CanSend();
        }
    });
    for (int i = 0; i < 20; ++i) {
        a_->DrainAll();
        SettleChannels();
    }
    a_->Close();
    SettleReceiver(*transport_a_);
    stop.store(true);
    sender.join();
    EXPECT_FALSE(transport_a_->IsConnected());
    EXPECT_TRUE(transport_a_->Send(Bytes{1}).IsFaulted());
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
