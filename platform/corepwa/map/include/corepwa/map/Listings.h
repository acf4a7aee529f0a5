#pragma once

// The two MAP listings (x-bt/MAP-convo-listing, x-bt/MAP-msg-listing) and the event report
// (x-bt/MAP-event-report), read from the phone's bytes and written by the simulated phone.
// Readers throw MapFormatError for a document that is not well-formed, has another root, a
// required attribute missing, text that is not UTF-8, or more than kMaxPhoneBody bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::corepwa::map {

struct Participant {
    std::string uci;
    std::string name;

    friend bool operator==(const Participant&, const Participant&) = default;
};

struct ConversationEntry {
    std::string id;  // 32 hex digits
    std::string name;
    std::string lastActivity;
    std::string readStatus;  // "yes" or "no"
    std::string summary;
    std::vector<Participant> participants;

    friend bool operator==(const ConversationEntry&, const ConversationEntry&) = default;
};

struct MessageEntry {
    std::string handle;
    std::string subject;
    std::string dateTime;
    std::string senderName;
    std::string senderAddressing;
    std::string recipientName;
    std::string recipientAddressing;
    std::string type;  // SMS_GSM, SMS_CDMA, MMS, EMAIL, IM
    std::string read;  // "yes" or "no"
    std::string sent;  // "yes" or "no"
    std::string conversationId;
    std::string direction;  // incoming, outgoing, outgoingdraft, outgoingpending

    friend bool operator==(const MessageEntry&, const MessageEntry&) = default;
};

[[nodiscard]] std::vector<ConversationEntry> ParseConversationListing(std::string_view bytes);
[[nodiscard]] std::vector<MessageEntry> ParseMessageListing(std::string_view bytes);
[[nodiscard]] std::string BuildConversationListing(const std::vector<ConversationEntry>& entries);
[[nodiscard]] std::string BuildMessageListing(const std::vector<MessageEntry>& entries);

struct EventReport {
    std::string version;  // "1.0" or "1.1"
    std::string type;     // NewMessage, SendingSuccess, ..., ReadStatusChanged
    std::string handle;
    std::string folder;
    std::string oldFolder;
    std::string msgType;
    std::string readStatus;
    std::string conversationId;

    friend bool operator==(const EventReport&, const EventReport&) = default;
};

// One MAP-event-report document; its events in order. Every event needs a type and a handle.
[[nodiscard]] std::vector<EventReport> ParseEventReport(std::string_view bytes);
[[nodiscard]] std::string BuildEventReport(const EventReport& event);

// Whether the bytes gathered so far close the report's document (its root's end tag).
[[nodiscard]] bool ReportComplete(std::string_view bytes);

}  // namespace plat::corepwa::map
