#pragma once

// The bMessage object of MAP: a message with its envelope, as the phone stores and sends it.
//
// Framing of the content is by LENGTH, never by searching for "END:MSG", so a text holding
// that line survives. LENGTH counts "BEGIN:MSG" CRLF, the content, CRLF "END:MSG" CRLF (as
// the protocol's errata says); a LENGTH counting the content alone is accepted too.

#include <string>
#include <string_view>
#include <vector>

namespace plat::corepwa::map {

struct BMessageCard {
    std::string name;
    std::vector<std::string> tels;

    friend bool operator==(const BMessageCard&, const BMessageCard&) = default;
};

struct BMessage {
    std::string status = "READ";    // READ or UNREAD
    std::string type = "SMS_GSM";   // SMS_GSM, SMS_CDMA, MMS, EMAIL, IM
    std::string folder;             // e.g. telecom/msg/outbox
    std::vector<BMessageCard> originators;
    std::vector<BMessageCard> recipients;
    std::string charset = "UTF-8";
    std::string content;            // the bytes between the MSG lines

    friend bool operator==(const BMessage&, const BMessage&) = default;
};

// VERSION 1.0, cards as VCARD 2.1, LENGTH in the errata's form.
[[nodiscard]] std::string BuildBMessage(const BMessage& message);
// Throws MapFormatError for anything else than one well-formed bMessage (structure, LENGTH,
// unclosed envelopes, UTF-8 content or lines, more than kMaxPhoneBody bytes).
[[nodiscard]] BMessage ParseBMessage(std::string_view bytes);

}  // namespace plat::corepwa::map
