#pragma once

// The framing every packet shares: a code byte, a 16-bit big-endian length counting the whole
// packet, then length - 3 bytes.

#include <memory>
#include <string_view>

#include "ObexLib/Io/IObexConnection.h"
#include "ObexLib/Utils/Bytes.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::Io::detail {

inline constexpr std::string_view kRequestLengthText =
    "Invalid request packet length {0}, must be >=3";
inline constexpr std::string_view kResponseLengthText = "Invalid packet length {0}, must be >=3";

// The whole packet whose first byte, `code`, was read already.
[[nodiscard]] plat::Task<Bytes> ReadRestAsync(std::shared_ptr<IObexConnection> conn,
                                              std::uint8_t code, std::string_view lengthText);
[[nodiscard]] plat::Task<Bytes> ReadRestAsync(std::shared_ptr<plat::net::IInputStream> stream,
                                              std::uint8_t code, std::string_view lengthText);

// A whole packet from a stream; closes the stream's input when the read fails.
[[nodiscard]] plat::Task<Bytes> ReadPacketAsync(std::shared_ptr<plat::net::IInputStream> stream,
                                                std::string_view lengthText);

[[nodiscard]] plat::Task<void> WriteAllAsync(std::shared_ptr<plat::net::IOutputStream> stream,
                                             Bytes bytes);

}  // namespace ObexLib::Io::detail
