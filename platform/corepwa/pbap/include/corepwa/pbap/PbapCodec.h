#pragma once

// The phonebook-access (PBAP) codec: its application parameters, the vcard-listing document
// and the call-history kinds. Parameters are tag, one-byte length, big-endian value, as
// MAP's (the same encoder, corepwa/map/AppParams.h), with PBAP's own tags.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corepwa/map/AppParams.h"

namespace plat::corepwa::pbap {

using map::AppParam;
using map::AppParams;
using map::Bytes;

namespace tags {
inline constexpr std::uint8_t Order = 0x01;
inline constexpr std::uint8_t SearchValue = 0x02;
inline constexpr std::uint8_t SearchProperty = 0x03;
inline constexpr std::uint8_t MaxListCount = 0x04;
inline constexpr std::uint8_t ListStartOffset = 0x05;
inline constexpr std::uint8_t PropertySelector = 0x06;
inline constexpr std::uint8_t Format = 0x07;
inline constexpr std::uint8_t PhonebookSize = 0x08;
inline constexpr std::uint8_t NewMissedCalls = 0x09;
inline constexpr std::uint8_t PrimaryVersionCounter = 0x0A;
}  // namespace tags

// Bits of PropertySelector.
namespace properties {
inline constexpr std::uint64_t Version = 1ULL << 0;
inline constexpr std::uint64_t FormattedName = 1ULL << 1;
inline constexpr std::uint64_t Name = 1ULL << 2;
inline constexpr std::uint64_t Photo = 1ULL << 3;
inline constexpr std::uint64_t Telephone = 1ULL << 7;
inline constexpr std::uint64_t Organization = 1ULL << 16;
inline constexpr std::uint64_t CallDateTime = 1ULL << 28;
}  // namespace properties

enum class CardFormat : std::uint8_t { V21 = 0, V30 = 1 };
enum class SearchProperty : std::uint8_t { Name = 0, Number = 1, Sound = 2 };

// The one failure of the codec: phone bytes the protocol does not allow.
class PbapFormatError : public std::runtime_error {
public:
    explicit PbapFormatError(const std::string& what) : std::runtime_error(what) {}
};

// The largest phone body taken; more is refused before any parsing.
inline constexpr std::size_t kMaxPhoneBody = 16U * 1024U * 1024U;

// PropertySelector: 8 bytes, big-endian.
[[nodiscard]] AppParam PropertySelectorParam(std::uint64_t bits);
[[nodiscard]] AppParam TextParam(std::uint8_t tag, std::string_view text);

struct ListingEntry {
    std::string handle;
    std::string name;

    friend bool operator==(const ListingEntry&, const ListingEntry&) = default;
};

// A vCard-listing document; throws PbapFormatError when it is not well-formed, has another
// root, a card without its handle, text that is not UTF-8, or more than kMaxPhoneBody bytes.
[[nodiscard]] std::vector<ListingEntry> ParseListing(std::string_view bytes);
[[nodiscard]] std::string BuildListing(const std::vector<ListingEntry>& entries);

// The kinds of a call-history record.
enum class CallType : std::int32_t { Unknown = 0, Missed = 1, Received = 2, Dialed = 3 };
// X-IRMC-CALL-DATETIME's parameter as a call type (any case; anything else Unknown).
[[nodiscard]] CallType CallTypeOf(std::string_view parameter);

}  // namespace plat::corepwa::pbap
