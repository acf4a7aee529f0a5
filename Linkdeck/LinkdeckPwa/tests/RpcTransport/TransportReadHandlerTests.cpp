#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Support/Packets.h"
#include "Support/TestData.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {
namespace {

using Testing::Bytes;
using Testing::EncodePacket;
using Testing::Fixture;
using Testing::Pattern;

constexpr int kBegin = 0, kOngoing = 1, kEnd = 2, kWhole = 3;

// A read handler with everything it reports recorded.
class ReadHandlerTest : public ::testing::Test {
protected:
    ReadHandlerTest() {
        handler_.OnComposedData.Add([this](std::span<const std::uint8_t> bytes) {
            composed_.emplace_back(bytes.begin(), bytes.end());
            if (throw_on_composed_) {
                throw std::runtime_error("handler failed");
            }
        });
        handler_.OnParsingError.Add([this](const std::string& text) { errors_.push_back(text); });
    }

    void Arrive(int type, const Bytes& payload) {
        handler_.DataArrived(EncodePacket(type, payload));
    }

    TransportReadHandler handler_;
    std::vector<Bytes> composed_;
    std::vector<std::string> errors_;
    bool throw_on_composed_ = false;
};

TEST_F(ReadHandlerTest, DecodesTheGoldenPackets) {
    handler_.DataArrived(Fixture("packet_whole_01"));
    handler_.DataArrived(Fixture("packet_whole_full"));
    handler_.DataArrived(Fixture("packet_begin_ab"));
    Arrive(kEnd, {'c'});
    ASSERT_EQ(composed_.size(), 3U);
    EXPECT_EQ(composed_[0], Bytes{0x01});
    ASSERT_EQ(composed_[1].size(), 65'408U);
    EXPECT_EQ(std::string(composed_[1].begin(), composed_[1].begin() + 18), "abcdefghijklmnopab");
    EXPECT_EQ(composed_[2], (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(errors_.empty());
}

struct Step {
    int type;
    Bytes payload;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<Bytes> composed;
    std::size_t errors;
};

TEST_F(ReadHandlerTest, JoinsPacketSequences) {
    const Bytes a{'a'}, b{'b', 'b'}, c{'c'};
    const Sequence table[] = {
        {"an empty data-channel message is an empty BEGIN and does nothing", {}, {}, 0},
        {"END with nothing collected gives an empty message", {{kEnd, {}}}, {Bytes{}}, 0},
        {"a WHOLE between BEGIN and END passes at once",
         {{kBegin, a}, {kWhole, b}, {kEnd, c}},
         {b, Bytes{'a', 'c'}},
         0},
        {"ONGOING and END without BEGIN compose what they carry",
         {{kOngoing, a}, {kEnd, c}},
         {Bytes{'a', 'c'}},
         0},
        {"types of 4 and more are ignored silently",
         {{4, a}, {kBegin, b}, {9, a}, {kEnd, c}},
         {Bytes{'b', 'b', 'c'}},
         0},
        {"a second BEGIN drops the partial message and starts again",
         {{kBegin, a}, {kOngoing, a}, {kBegin, b}, {kEnd, c}},
         {Bytes{'b', 'b', 'c'}},
         1},
        {"a shorter message after a longer one keeps its own length",
         {{kBegin, b}, {kOngoing, b}, {kEnd, b}, {kBegin, a}, {kEnd, c}},
         {Bytes{'b', 'b', 'b', 'b', 'b', 'b'}, Bytes{'a', 'c'}},
         0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        TransportReadHandler handler;
        std::vector<Bytes> composed;
        std::size_t errors = 0;
        handler.OnComposedData.Add([&](std::span<const std::uint8_t> bytes) {
            composed.emplace_back(bytes.begin(), bytes.end());
        });
        handler.OnParsingError.Add([&](const std::string&) { ++errors; });
        if (row.steps.empty()) {
            handler.DataArrived({});
        }
        for (const auto& step : row.steps) {
            handler.DataArrived(EncodePacket(step.type, step.payload));
        }
        EXPECT_EQ(composed, row.composed);
        EXPECT_EQ(errors, row.errors);
    }
}

TEST_F(ReadHandlerTest, DeliversATwoPacketMessageOnceAtItsEnd) {
    const auto message = Pattern(65'409);
    Arrive(kBegin, Bytes(message.begin(), message.begin() + 65'408));
    EXPECT_TRUE(composed_.empty());
    Arrive(kEnd, Bytes(message.begin() + 65'408, message.end()));
    ASSERT_EQ(composed_.size(), 1U);
    EXPECT_EQ(composed_[0], message);
}

TEST_F(ReadHandlerTest, ReportsAnUndecodablePacketAndGoesOn) {
    Arrive(kBegin, {'a'});
    handler_.DataArrived(Bytes{0xFF, 0xFF, 0xFF});
    ASSERT_EQ(errors_.size(), 1U);
    Arrive(kEnd, {'c'});
    EXPECT_EQ(composed_, (std::vector<Bytes>{{'a', 'c'}})) << "the collected bytes are kept";
}

// Packets are read in place when they take the form an encoder writes; every other encoding
// the packet schema allows must mean the same, and every broken one must still be refused.
TEST_F(ReadHandlerTest, EveryEncodingOfAPacketMeansTheSameAndBrokenOnesAreRefused) {
    struct Case {
        const char* name;
        Bytes packet;
        std::vector<Bytes> composed;  // of this packet, then an END carrying "!"
        bool refused;
    };
    const Case cases[] = {
        {"whole, canonical", {0x08, 0x03, 0x12, 0x02, 'h', 'i'}, {{'h', 'i'}, {'!'}}, false},
        {"begin with its type written out", {0x08, 0x00, 0x12, 0x01, 'a'}, {{'a', '!'}}, false},
        {"begin, canonical", {0x12, 0x01, 'a'}, {{'a', '!'}}, false},
        {"payload before type", {0x12, 0x02, 'h', 'i', 0x08, 0x03}, {{'h', 'i'}, {'!'}}, false},
        {"type repeated, the last counts", {0x08, 0x00, 0x08, 0x03, 0x12, 0x01, 'x'}, {{'x'}, {'!'}},
         false},
        {"an unknown field", {0x08, 0x03, 0x18, 0x07, 0x12, 0x01, 'x'}, {{'x'}, {'!'}}, false},
        {"whole without payload", {0x08, 0x03}, {{}, {'!'}}, false},
        {"a long payload length", {0x08, 0x03, 0x12, 0x81, 0x00, 'x'}, {{'x'}, {'!'}}, false},
        {"payload shorter than its length", {0x08, 0x03, 0x12, 0x03, 'h', 'i'}, {{'!'}}, true},
        {"payload length cut off", {0x08, 0x03, 0x12, 0x80}, {{'!'}}, true},
        {"type cut off", {0x08}, {{'!'}}, true},
        {"an invalid wire type", {0x0F, 0x03}, {{'!'}}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TransportReadHandler handler;
        std::vector<Bytes> composed;
        std::vector<std::string> errors;
        handler.OnComposedData.Add([&](std::span<const std::uint8_t> bytes) {
            composed.emplace_back(bytes.begin(), bytes.end());
        });
        handler.OnParsingError.Add([&](const std::string& text) { errors.push_back(text); });
        handler.DataArrived(test.packet);
        handler.DataArrived(EncodePacket(kEnd, {'!'}));
        EXPECT_EQ(composed, test.composed);
        EXPECT_EQ(errors.size(), test.refused ? 1U : 0U);
    }
}

TEST_F(ReadHandlerTest, AHandlerThatThrowsAtEndDoesNotGlueTheNextMessageOn) {
    throw_on_composed_ = true;
    Arrive(kBegin, {'a'});
    Arrive(kEnd, {'b'});
    EXPECT_EQ(errors_, std::vector<std::string>{"handler failed"});
    throw_on_composed_ = false;
    Arrive(kBegin, {'c'});
    Arrive(kEnd, {'d'});
    ASSERT_EQ(composed_.size(), 2U);
    EXPECT_EQ(composed_[1], (Bytes{'c', 'd'}));
    EXPECT_EQ(errors_.size(), 1U) << "the BEGIN found nothing left over";
}

TEST_F(ReadHandlerTest, DropsAMessageThatOutgrowsTheLimitUpToItsEnd) {
    constexpr std::size_t kPiece = 8 * 1024 * 1024;
    static_assert(TransportReadHandler::MAX_COMPOSED_MESSAGE_SIZE == 8 * kPiece);
    const Bytes piece(kPiece, 0x11);
    const auto begin = EncodePacket(kBegin, piece);
    const auto ongoing = EncodePacket(kOngoing, piece);
    const auto end = EncodePacket(kEnd, piece);

    // Exactly at the limit is still a message.
    handler_.DataArrived(begin);
    for (int i = 0; i < 6; ++i) {
        handler_.DataArrived(ongoing);
    }
    handler_.DataArrived(end);
    ASSERT_EQ(composed_.size(), 1U);
    EXPECT_EQ(composed_[0].size(), TransportReadHandler::MAX_COMPOSED_MESSAGE_SIZE);
    composed_.clear();

    // One byte past it: reported once, the rest dropped, a WHOLE still passes.
    handler_.DataArrived(begin);
    for (int i = 0; i < 7; ++i) {
        handler_.DataArrived(ongoing);
    }
    Arrive(kOngoing, {0x22});
    EXPECT_EQ(errors_.size(), 1U);
    handler_.DataArrived(ongoing);
    Arrive(kWhole, {0x33});
    handler_.DataArrived(end);
    EXPECT_EQ(composed_, std::vector<Bytes>{{0x33}});
    EXPECT_EQ(errors_.size(), 1U);

    // The next message is collected afresh.
    Arrive(kBegin, {'x'});
    Arrive(kEnd, {'y'});
    EXPECT_EQ(composed_.back(), (Bytes{'x', 'y'}));
    EXPECT_EQ(errors_.size(), 1U);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
