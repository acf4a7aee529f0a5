#pragma once

// MAP application parameters: a sequence of tag, one-byte length, value; numbers big-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::corepwa::map {

using Bytes = std::vector<std::uint8_t>;

namespace tags {
inline constexpr std::uint8_t MaxListCount = 0x01;
inline constexpr std::uint8_t ListStartOffset = 0x02;
inline constexpr std::uint8_t Attachment = 0x0A;
inline constexpr std::uint8_t NotificationStatus = 0x0E;
inline constexpr std::uint8_t ListingSize = 0x12;
inline constexpr std::uint8_t Charset = 0x14;
inline constexpr std::uint8_t StatusIndicator = 0x17;
inline constexpr std::uint8_t StatusValue = 0x18;
inline constexpr std::uint8_t ConversationId = 0x22;
}  // namespace tags

struct AppParam {
    std::uint8_t tag = 0;
    Bytes value;

    friend bool operator==(const AppParam&, const AppParam&) = default;
};
using AppParams = std::vector<AppParam>;

[[nodiscard]] AppParam U8Param(std::uint8_t tag, std::uint8_t value);
[[nodiscard]] AppParam U16Param(std::uint8_t tag, std::uint16_t value);
// A 32-hex-digit conversation id as its 16 bytes; none for any other text.
[[nodiscard]] std::optional<AppParam> ConversationIdParam(std::string_view hexId);

[[nodiscard]] Bytes Encode(const AppParams& params);
// Throws MapFormatError when a parameter runs past the end.
[[nodiscard]] AppParams Decode(std::span<const std::uint8_t> bytes);

// The first parameter of `tag` as a big-endian number (1 to 8 bytes), none when absent.
[[nodiscard]] std::optional<std::uint64_t> FindNumber(const AppParams& params, std::uint8_t tag);
[[nodiscard]] const AppParam* Find(const AppParams& params, std::uint8_t tag);
// 16 bytes as 32 upper-case hex digits.
[[nodiscard]] std::string HexId(std::span<const std::uint8_t> bytes);

}  // namespace plat::corepwa::map
