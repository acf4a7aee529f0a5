#pragma once

// vCards as a phone's phonebook sends them (versions 2.1 and 3.0), read into plain records.
//
// The reader unfolds lines (CRLF then space or tab), accepts groups ("item1.TEL"), both
// parameter styles ("TEL;CELL;PREF:" and "TEL;TYPE=CELL,PREF:"), QUOTED-PRINTABLE values with
// soft line breaks, CHARSET UTF-8 or ISO-8859-1, BASE64 or "b" photos (in 2.1 running over
// continuation lines up to a blank line) and the 3.0 escapes. Text that is not UTF-8 comes out
// with U+FFFD in place of each bad sequence. A card that does not parse (no END:VCARD, bad
// base64, more than kMaxCardBytes) is skipped and named in `skipped`; the others are kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::corepwa::pbap {

// The largest card kept; a longer one is skipped.
inline constexpr std::size_t kMaxCardBytes = 1024U * 1024U;

struct Telephone {
    std::string number;
    // Its types in capitals, in the card's order, PREF left out (e.g. "CELL", "VOICE").
    std::vector<std::string> types;
    bool preferred = false;

    friend bool operator==(const Telephone&, const Telephone&) = default;
};

struct Card {
    std::string version;  // "2.1" or "3.0" as the card says
    // Assigned by the reader of a phonebook: the n-th card (from 0) is "n.vcf".
    std::string handle;
    // FN, or composed from N when the card has none.
    std::string formattedName;
    // N's parts: family, given, additional, prefixes, suffixes (as many as the card has).
    std::vector<std::string> name;
    std::vector<Telephone> telephones;
    // ORG's first part.
    std::string organization;
    std::vector<std::uint8_t> photo;
    std::string photoType;  // "JPEG", "PNG", ... in capitals; empty when the card names none
    std::string photoUrl;   // a PHOTO given by reference
    // X-IRMC-CALL-DATETIME of a call-history card: its parameter in capitals ("MISSED",
    // "RECEIVED", "DIALED") and its value.
    std::string callKind;
    std::string callDateTime;

    friend bool operator==(const Card&, const Card&) = default;
};

struct ParsedCards {
    std::vector<Card> cards;
    // Why each skipped card was skipped, in order.
    std::vector<std::string> skipped;
};

// Every card of `bytes`; handles "0.vcf", "1.vcf", ... by position among all cards met,
// skipped ones included, so a handle stays the phone's.
[[nodiscard]] ParsedCards ParseCards(std::string_view bytes);

// The numbers keyed by their first type ("CELL", "HOME", "WORK"; "VOICE" for a number with no
// type; a repeat of a key gets 2, 3, ...: "CELL2"), in the card's order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> NumbersByType(const Card& card);
// The PREF number, else the first; empty without numbers.
[[nodiscard]] std::string MainNumber(const Card& card);

// A 3.0 card of VERSION, FN, N, TEL (TYPE=...), ORG, PHOTO (ENCODING=b, folded at 75 octets)
// and X-IRMC-CALL-DATETIME for the fields that are set. For the simulated phone and tests.
[[nodiscard]] std::string BuildCard(const Card& card);

}  // namespace plat::corepwa::pbap
