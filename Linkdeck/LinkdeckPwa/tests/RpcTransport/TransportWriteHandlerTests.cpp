/*
 * Checks how a TransportWriteHandler cuts a message into packets, pauses while its writer's queue
 * is too full, and settles the task that Send returns. The encoding tests give it a writer that
 * records packets and reports an empty queue, so nothing has to pause. The channel tests fill one
 * end of an in-memory pair, drain it by hand and call BufferingChanged to let a paused request go
 * on. What reaches the peer is then decoded packet by packet, or put together again by a
 * TransportReadHandler.
 */
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportWriteHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportConstants.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"
#include "Support/ChannelHelpers.h"
#include "Support/Packets.h"
#include "Support/TestData.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {
namespace {

using plat::webrtc::DataBuffer;
using plat::webrtc::InMemoryDataChannel;
using Testing::Bytes;
using Testing::DecodePacket;
using Testing::Fixture;
using Testing::Pattern;
using Testing::PeerInbox;

// Compared with the type that DecodePacket reports: a message cut into four packets reads 0, 1, 1,
// 2.
constexpr int kBegin = 0, kOngoing = 1, kEnd = 2, kWhole = 3;
constexpr const char* kTag = "RpcTransport.TransportWriteHandler";
// Encoded sizes of full packets: BEGIN carries no type field.
constexpr std::uint64_t kBeginSize = 65'412;
// A full packet holds 65,408 payload bytes, so the framing takes 4 bytes in a BEGIN packet and 6
// in the others. The exact queue sizes asserted below depend on both numbers.
constexpr std::uint64_t kFullSize = 65'414;

// Writes straight to an in-memory channel end, as the transport's adapter does.
class ChannelWriter final : public ITransportWriter {
public:
    explicit ChannelWriter(std::shared_ptr<InMemoryDataChannel> channel)
        : channel_(std::move(channel)) {}
    // Write returns nothing, so a refusal by the channel has to become an exception for the
    // handler to notice it. The refusal test expects this exception's text in the log.
    void Write(std::span<const std::uint8_t> packet) override {
        if (!channel_->Send(DataBuffer{{packet.begin(), packet.end()}, true})) {
            throw plat::IOException("the channel refused the packet");
        }
    }
    std::uint64_t SendBufferSize() override { return channel_->BufferedAmount(); }
    // The pause mark. The tests below need 512,500 queued bytes to hold a packet back and 512,499
    // to let one through.
    std::uint64_t MaxSendBufferSize() const override {
        return MAX_BUFFERED_AMOUNT + MAX_BUFFER_AMOUNT_MARGIN;
    }
    std::uint64_t PacketSize() const override { return PACKET_SIZE; }

private:
    std::shared_ptr<InMemoryDataChannel> channel_;
};

// Keeps every packet; the queued amount is whatever the test says.
class RecordingWriter final : public ITransportWriter {
public:
    void Write(std::span<const std::uint8_t> packet) override {
        packets->emplace_back(packet.begin(), packet.end());
    }
    std::uint64_t SendBufferSize() override {
        if (queue_failure) {
            throw plat::InvalidOperationException("no channel");
        }
        // Zero is below any pause mark, so a request runs to its end inside Send.
        return 0;
    }
    std::uint64_t MaxSendBufferSize() const override { return 512'500; }
    std::uint64_t PacketSize() const override { return PACKET_SIZE; }

    // Shared, so that a test can go on reading the packets after the writer itself has moved into
    // the handler.
    std::shared_ptr<std::vector<Bytes>> packets = std::make_shared<std::vector<Bytes>>();
    // Set this before the writer is moved into the handler; the test's own pointer is null
    // afterwards.
    bool queue_failure = false;
};

class WriteHandlerOverChannel : public ::testing::Test {
protected:
    WriteHandlerOverChannel() {
        std::tie(local_, remote_) = engine_.CreateChannelPair("rpc", "");
        local_->Open();
        // Attached before anything is sent, so the inbox sees the filler messages that prefilled_
        // counts.
        inbox_ = std::make_unique<PeerInbox>(remote_);
        handler_ = std::make_unique<TransportWriteHandler>(std::make_unique<ChannelWriter>(local_));
    }

    // Queues bytes that are not the handler's, one message per size.
    void Prefill(std::initializer_list<std::size_t> sizes) {
        // Call this before the handler writes: DeliveredPackets takes the first prefilled_
        // messages for filler and drops them. A failed ASSERT leaves only this helper, not the
        // test that called it.
        for (auto size : sizes) {
            ASSERT_TRUE(local_->Send(DataBuffer{Bytes(size, 0xEE), true}));
            ++prefilled_;
        }
    }

    // Drains everything and returns the handler's packets that reached the peer so far.
    std::vector<Bytes> DeliveredPackets(std::size_t expected) {
        local_->DrainAll();
        // The inbox holds filler as well, so the wait covers both. After Prefill({1, 512'499}) and
        // four packets it waits for 6 messages and drops the first 2.
        auto messages = inbox_->WaitFor(prefilled_ + expected);
        messages.erase(messages.begin(), messages.begin() + static_cast<long>(prefilled_));
        return messages;
    }

    // Feeds the packets to a fresh reader and returns the last message it composed, or an empty
    // buffer if they never completed one. The callback copies the bytes because a span does not
    // own them.
    static Bytes Reassemble(const std::vector<Bytes>& packets) {
        TransportReadHandler reader;
        Bytes message;
        reader.OnComposedData.Add([&](std::span<const std::uint8_t> bytes) {
            message.assign(bytes.begin(), bytes.end());
        });
        for (const auto& packet : packets) {
            reader.DataArrived(packet);
        }
        return message;
    }

    // Members are destroyed in reverse order, so the handler goes first and the engine last.
    plat::webrtc::InMemoryEngine engine_;
    std::shared_ptr<InMemoryDataChannel> local_;
    std::shared_ptr<InMemoryDataChannel> remote_;
    std::unique_ptr<PeerInbox> inbox_;
    std::unique_ptr<TransportWriteHandler> handler_;
    std::size_t prefilled_ = 0;
};

TEST(WriteHandlerEncoding, WritesTheGoldenPackets) {
    auto writer = std::make_unique<RecordingWriter>();
    auto packets = writer->packets;
    TransportWriteHandler handler(std::move(writer));

    EXPECT_TRUE(handler.Send({0x01}).Get());
    std::string full;
    // 4,088 rounds of 16 letters give exactly 65,408 bytes, the largest message that still fits
    // one packet.
    while (full.size() < PACKET_SIZE) {
        full += "abcdefghijklmnop";
    }
    EXPECT_TRUE(handler.Send(Bytes(full.begin(), full.end())).Get());
    ASSERT_EQ(packets->size(), 2U);
    EXPECT_EQ((*packets)[0], Fixture("packet_whole_01"));
    EXPECT_EQ((*packets)[1], Fixture("packet_whole_full"));
    EXPECT_EQ((*packets)[1].size(), MAX_ENCODED_PACKET_SIZE);

    // One byte over the limit: a full BEGIN packet, then an END packet with the single byte left.
    EXPECT_TRUE(handler.Send(Pattern(65'409)).Get());
    ASSERT_EQ(packets->size(), 4U);
    EXPECT_EQ((*packets)[2][0], 0x12) << "a BEGIN packet has no type field";
    EXPECT_EQ(DecodePacket((*packets)[2]).payload.size(), 65'408U);
    EXPECT_EQ(DecodePacket((*packets)[3]).type, kEnd);
    EXPECT_EQ(DecodePacket((*packets)[3]).payload, Bytes{Pattern(65'409).back()});
}

TEST(WriteHandlerEncoding, CompletesAnEmptyBufferAtOnceWritingNothing) {
    auto writer = std::make_unique<RecordingWriter>();
    auto packets = writer->packets;
    TransportWriteHandler handler(std::move(writer));
    auto sent = handler.Send({});
    // Completion is asserted before Get, so the task must already be done when Send returns.
    ASSERT_TRUE(sent.IsCompletedSuccessfully());
    EXPECT_TRUE(sent.Get());
    EXPECT_FALSE(handler.IsSendPending());
    EXPECT_TRUE(packets->empty());
}

TEST(WriteHandlerEncoding, AFailureReadingTheQueueFailsTheRequestAndLogsIt) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto writer = std::make_unique<RecordingWriter>();
    writer->queue_failure = true;
    TransportWriteHandler handler(std::move(writer));
    auto sent = handler.Send({1, 2, 3});
    EXPECT_THROW((void)sent.Get(), plat::InvalidOperationException);
    EXPECT_FALSE(handler.IsSendPending());
    EXPECT_EQ(log->Lines(), (std::vector<Brindlewave::Testing::LoggedLine>{
                                {Brindlewave::UiCommon::level_enum::debug,
                                 kTag,
                                 "SendInternal() failed sending data error: no channel",
                                 false,
                                 {}}}));
}

TEST_F(WriteHandlerOverChannel, PendsAtTheFirstPacketWhileThePauseMarkIsQueued) {
    // Two messages, so that draining one byte later takes the queue from 512,500 to 512,499 and no
    // further.
    Prefill({1, 512'499});
    const auto message = Pattern(200'000);
    auto sent = handler_->Send(message);
    EXPECT_FALSE(sent.IsCompleted());
    EXPECT_TRUE(handler_->IsSendPending());
    EXPECT_EQ(local_->BufferedAmount(), 512'500U) << "not even the first packet went out";

    // Nothing has drained yet, so this call finds the queue still at the mark and must not write.
    handler_->BufferingChanged();
    EXPECT_EQ(local_->BufferedAmount(), 512'500U);

    ASSERT_EQ(local_->Drain(1), 1U);  // 512,499 queued: room for one packet
    handler_->BufferingChanged();
    // The mark is checked before a packet is written, not after, so one packet may carry the queue
    // past it: 512,499 + 65,412 = 577,911. The next packet then has to wait.
    EXPECT_EQ(local_->BufferedAmount(), 512'499U + kBeginSize);
    EXPECT_FALSE(sent.IsCompleted());

    local_->DrainAll();
    handler_->BufferingChanged();
    ASSERT_TRUE(sent.IsCompleted());
    EXPECT_TRUE(sent.Get());
    EXPECT_FALSE(handler_->IsSendPending());

    // 200,000 bytes make three full payloads (196,224) and a last one of 3,776.
    const auto packets = DeliveredPackets(4);
    ASSERT_EQ(packets.size(), 4U);
    const int types[] = {kBegin, kOngoing, kOngoing, kEnd};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(DecodePacket(packets[i]).type, types[i]) << "packet " << i;
    }
    EXPECT_EQ(Reassemble(packets), message);
}

TEST_F(WriteHandlerOverChannel, ResumesAPausedRequestAtThePacketWhereItStopped) {
    Prefill({350'000});  // room for packets 0 to 2 of 10
    const auto message = Pattern(10 * PACKET_SIZE, 3);
    auto sent = handler_->Send(message);
    // The queue grows from 350,000 to 415,412, then 480,826, then 546,240. Only the last value is
    // past the mark, so packet 3 waits.
    EXPECT_EQ(local_->BufferedAmount(), 350'000U + kBeginSize + 2 * kFullSize);

    ASSERT_EQ(local_->Drain(350'000), 350'000U);
    handler_->BufferingChanged();  // packets 3 to 7 fit before the mark is reached again
    // Draining left 196,240 bytes. Five more full packets bring that to 523,310; after the fourth
    // it was 457,896, still below the mark.
    EXPECT_EQ(local_->BufferedAmount(), kBeginSize + 7 * kFullSize);
    EXPECT_FALSE(sent.IsCompleted()) << "packets 8 and 9 are still to come";

    local_->DrainAll();
    handler_->BufferingChanged();
    ASSERT_TRUE(sent.IsCompleted());
    EXPECT_TRUE(sent.Get());

    const auto packets = DeliveredPackets(10);
    ASSERT_EQ(packets.size(), 10U);
    // Comparing each payload with its own slice of the message shows which packet was repeated,
    // skipped or moved, which the reassembled whole would not.
    for (std::size_t i = 0; i < 10; ++i) {
        const auto packet = DecodePacket(packets[i]);
        EXPECT_EQ(packet.payload, Bytes(message.begin() + static_cast<long>(i * PACKET_SIZE),
                                        message.begin() + static_cast<long>((i + 1) * PACKET_SIZE)))
            << "packet " << i << " is written once, in order";
    }
    EXPECT_EQ(Reassemble(packets), message);
}

TEST_F(WriteHandlerOverChannel, ARefusedPacketFailsTheRequestAndNothingAfterItIsWritten) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    // The first two sends pass and the third, packet 2, is refused. Sends after that pass again,
    // as the end of this test needs.
    local_->RefuseSends(1, 2);
    auto sent = handler_->Send(Pattern(5 * PACKET_SIZE));
    ASSERT_TRUE(sent.IsFaulted());
    EXPECT_THROW((void)sent.Get(), plat::IOException);
    EXPECT_FALSE(handler_->IsSendPending());
    EXPECT_EQ(local_->BufferedAmount(), kBeginSize + kFullSize)
        << "packets 3 and 4 were never written";
    EXPECT_EQ(log->Lines(),
              (std::vector<Brindlewave::Testing::LoggedLine>{
                  {Brindlewave::UiCommon::level_enum::debug,
                   kTag,
                   "SendInternal() failed sending data to webrtc error: the channel refused the "
                   "packet",
                   false,
                   {}}}));

    handler_->BufferingChanged();
    EXPECT_EQ(local_->BufferedAmount(), kBeginSize + kFullSize)
        << "a failed request is never resumed";
    const auto next = Pattern(10, 9);
    EXPECT_TRUE(handler_->Send(next).Get());
    // Packets 0 and 1 of the failed message still reach the peer, so the new message is at index
    // 2. It fits one packet and can be reassembled alone.
    const auto packets = DeliveredPackets(3);
    ASSERT_EQ(packets.size(), 3U);
    EXPECT_EQ(Reassemble({packets[2]}), next);
}

TEST_F(WriteHandlerOverChannel, RefusesASecondSendWhilePendingAndFinishesTheFirstIntact) {
    Prefill({512'500});
    const auto first = Pattern(100'000, 1);
    auto sent = handler_->Send(first);
    ASSERT_TRUE(handler_->IsSendPending());

    // A second request is failed, not queued, and its failure must leave the first one pending.
    auto second = handler_->Send(Pattern(10, 2));
    ASSERT_TRUE(second.IsFaulted());
    EXPECT_THROW((void)second.Get(), plat::InvalidOperationException);
    EXPECT_TRUE(handler_->IsSendPending());

    local_->DrainAll();
    handler_->BufferingChanged();
    EXPECT_TRUE(sent.Get());
    // 100,000 bytes make 65,408 + 34,592, so exactly two packets also shows that nothing of the
    // second message was written.
    const auto packets = DeliveredPackets(2);
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_EQ(Reassemble(packets), first);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
