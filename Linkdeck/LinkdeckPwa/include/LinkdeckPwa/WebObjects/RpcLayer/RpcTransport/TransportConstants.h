#pragma once

// Sizes of the peer packet framing and of its flow control. One data-channel message carries
// one encoded packet; the writer pauses while the channel holds MAX_BUFFERED_AMOUNT +
// MAX_BUFFER_AMOUNT_MARGIN bytes or more, and resumes once it reports less than
// MAX_BUFFERED_AMOUNT.

#include <cstdint>

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

inline constexpr std::uint64_t MAX_SCTP_MESSAGE_SIZE = 65'536;
// Room kept in each data-channel message for the packet's own encoding.
inline constexpr std::uint64_t MAX_HEADER_SIZE = 128;
inline constexpr std::uint64_t PACKET_SIZE = MAX_SCTP_MESSAGE_SIZE - MAX_HEADER_SIZE;
inline constexpr std::uint64_t MAX_BUFFERED_AMOUNT = 512'000;
inline constexpr std::uint64_t MAX_BUFFER_AMOUNT_MARGIN = 500;
// The largest encoded packet: the payload, two one-byte tags, the type value and a
// three-byte payload length.
inline constexpr std::uint64_t MAX_ENCODED_PACKET_SIZE = PACKET_SIZE + 6;

static_assert(PACKET_SIZE == 65'408);

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
