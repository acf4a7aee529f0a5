#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PacketCutting.h"

#include <gtest/gtest.h>

#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportConstants.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {
namespace {

std::vector<PacketSlice> Cut(std::uint64_t length) {
    std::vector<PacketSlice> slices;
    for (std::uint64_t i = 0; i < PacketCount(length, PACKET_SIZE); ++i) {
        slices.push_back(SliceOf(i, length, PACKET_SIZE));
    }
    return slices;
}

TEST(PacketCutting, CutsBuffersByTheTable) {
    using enum PacketType;
    const struct {
        std::uint64_t length;
        std::vector<PacketSlice> packets;
    } table[] = {
        {0, {}},
        {1, {{WHOLE, 0, 1}}},
        {65'408, {{WHOLE, 0, 65'408}}},
        {65'409, {{BEGIN, 0, 65'408}, {END, 65'408, 1}}},
        {130'816, {{BEGIN, 0, 65'408}, {END, 65'408, 65'408}}},
        {200'000,
         {{BEGIN, 0, 65'408},
          {ONGOING, 65'408, 65'408},
          {ONGOING, 130'816, 65'408},
          {END, 196'224, 3'776}}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Cut(row.length), row.packets) << "length " << row.length;
    }
}

TEST(PacketCutting, RefusesAZeroPacketSizeAndAnIndexPastTheEnd) {
    EXPECT_THROW((void)PacketCount(10, 0), plat::ArgumentOutOfRangeException);
    EXPECT_THROW((void)SliceOf(1, 10, PACKET_SIZE), plat::ArgumentOutOfRangeException);
    EXPECT_THROW((void)SliceOf(0, 0, PACKET_SIZE), plat::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
