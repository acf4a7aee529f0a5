/*
 * Converts between the MAP XML documents and plain structs with pugixml. The three readers enter
 * through Root, which checks size, encoding, syntax and root name before any element is looked at;
 * they then copy attributes into strings, so the results do not depend on the XML tree. The
 * builders fill a tree and serialise it through Write, leaving out optional attributes that are
 * empty. A reader gives the whole document or throws: one bad entry discards the rest.
 */
#include "corepwa/map/Listings.h"

#include <iterator>
#include <sstream>
#include <utility>

#include <pugixml.hpp>

#include "corepwa/map/MapError.h"

namespace plat::corepwa::map {

namespace {

constexpr const char* kConvoRoot = "MAP-convo-listing";
constexpr const char* kMessageRoot = "MAP-msg-listing";
constexpr const char* kReportRoot = "MAP-event-report";

// The returned node is only a handle into `document`, so the caller must own the document and keep
// it alive while it uses the node.
pugi::xml_node Root(pugi::xml_document& document, std::string_view bytes, const char* root) {
    if (bytes.size() > kMaxPhoneBody) {
        throw MapFormatError("listing larger than allowed");
    }
    // Runs over the whole buffer before parsing, so the readers need not check single attributes.
    RequireUtf8(bytes, root);
    // The encoding is fixed to the one just checked; with automatic detection pugixml could read
    // the same bytes as another encoding.
    const auto result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw MapFormatError(std::string("malformed ") + root + ": " + result.description());
    }
    const auto node = document.document_element();
    if (std::string_view(node.name()) != root) {
        throw MapFormatError(std::string("expected ") + root);
    }
    return node;
}

// A missing attribute gives an empty string, so callers cannot tell it from one that is present
// but empty.
std::string Attribute(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).as_string();
}

// Refuses an empty value as well as a missing attribute, so id="" fails like no id at all.
std::string Required(const pugi::xml_node& node, const char* name) {
    const auto attribute = node.attribute(name);
    if (!attribute || std::string_view(attribute.value()).empty()) {
        throw MapFormatError(std::string(node.name()) + " without " + name);
    }
    return attribute.value();
}

// Leaving out an empty value loses nothing for the readers here, since Attribute turns the missing
// one back into an empty string.
void SetIfAny(pugi::xml_node& node, const char* name, const std::string& value) {
    if (!value.empty()) {
        node.append_attribute(name).set_value(value.c_str());
    }
}

// Raw format adds no indentation or line breaks between elements, and the XML declaration is left
// out.
std::string Write(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

}  // namespace

std::vector<ConversationEntry> ParseConversationListing(std::string_view bytes) {
    pugi::xml_document document;
    const auto root = Root(document, bytes, kConvoRoot);
    std::vector<ConversationEntry> entries;
    // Only direct children with this name are visited; other elements under the root are skipped
    // without an error.
    for (const auto& node : root.children("conversation")) {
        ConversationEntry entry;
        entry.id = Required(node, "id");
        entry.name = Attribute(node, "name");
        entry.lastActivity = Attribute(node, "last_activity");
        entry.readStatus = Attribute(node, "read_status");
        entry.summary = Attribute(node, "summary");
        for (const auto& participant : node.children("participant")) {
            entry.participants.push_back(
                {Attribute(participant, "uci"), Attribute(participant, "name")});
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MessageEntry> ParseMessageListing(std::string_view bytes) {
    // One walk over each element's attributes: a listing has hundreds of entries with a dozen
    // attributes each, so looking each one up by name would compare every pair.
    static constexpr std::pair<std::string_view, std::string MessageEntry::*> kFields[] = {
        {"handle", &MessageEntry::handle},
        {"subject", &MessageEntry::subject},
        {"datetime", &MessageEntry::dateTime},
        {"sender_name", &MessageEntry::senderName},
        {"sender_addressing", &MessageEntry::senderAddressing},
        {"recipient_name", &MessageEntry::recipientName},
        {"recipient_addressing", &MessageEntry::recipientAddressing},
        {"type", &MessageEntry::type},
        {"read", &MessageEntry::read},
        {"sent", &MessageEntry::sent},
        {"conversation_id", &MessageEntry::conversationId},
        {"direction", &MessageEntry::direction}};
    pugi::xml_document document;
    const auto root = Root(document, bytes, kMessageRoot);
    const auto messages = root.children("msg");
    std::vector<MessageEntry> entries;
    // Counting walks the siblings once more, but it spares the vector from growing and moving
    // entries already filled.
    entries.reserve(static_cast<std::size_t>(std::distance(messages.begin(), messages.end())));
    constexpr std::size_t kFieldCount = std::size(kFields);
    for (const auto& node : messages) {
        // Filled in place: moving a dozen texts per entry costs as much as reading them.
        auto& entry = entries.emplace_back();
        // Phones write the attributes in one order, so the search starts after the last match.
        std::size_t next = 0;
        for (const auto& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            // Example: after handle (index 0) `next` is 1. If subject is missing, datetime matches
            // on the second try, (1 + 1) % 12 = 2, and `next` becomes 3. Attributes in the
            // expected order need one comparison each, and any other order still works because the
            // search wraps round the table.
            for (std::size_t tried = 0; tried < kFieldCount; ++tried) {
                const auto& [field, member] = kFields[(next + tried) % kFieldCount];
                if (field == name) {
                    // Copies the text out of the document, which is destroyed on return. If an
                    // attribute is repeated, the last one stays.
                    entry.*member = attribute.value();
                    // An unknown attribute costs a full round of comparisons and leaves `next` as
                    // it was, so the following match is still cheap.
                    next = (next + tried + 1) % kFieldCount;
                    break;
                }
            }
        }
        // Can only be tested after the walk, since handle may stand anywhere among the attributes.
        // It takes the place of Required, which would look the name up again.
        if (entry.handle.empty()) {
            throw MapFormatError("msg without handle");
        }
    }
    return entries;
}

std::string BuildConversationListing(const std::vector<ConversationEntry>& entries) {
    pugi::xml_document document;
    auto root = document.append_child(kConvoRoot);
    root.append_attribute("version").set_value("1.0");
    for (const auto& entry : entries) {
        auto node = root.append_child("conversation");
        // Written even when empty, unlike the attributes below, because ParseConversationListing
        // insists on an id.
        node.append_attribute("id").set_value(entry.id.c_str());
        SetIfAny(node, "name", entry.name);
        SetIfAny(node, "last_activity", entry.lastActivity);
        SetIfAny(node, "read_status", entry.readStatus);
        SetIfAny(node, "summary", entry.summary);
        for (const auto& participant : entry.participants) {
            auto child = node.append_child("participant");
            SetIfAny(child, "uci", participant.uci);
            // A participant with neither uci nor name still gives an element, so the number of
            // participants survives a round trip.
            SetIfAny(child, "name", participant.name);
        }
    }
    return Write(document);
}

std::string BuildMessageListing(const std::vector<MessageEntry>& entries) {
    pugi::xml_document document;
    auto root = document.append_child(kMessageRoot);
    // ParseMessageListing does not look at this version, so changing it has no effect on reading.
    root.append_attribute("version").set_value("1.1");
    for (const auto& entry : entries) {
        auto node = root.append_child("msg");
        // pugixml escapes markup characters when saving, so the values go in as plain text here
        // and in the other builders.
        node.append_attribute("handle").set_value(entry.handle.c_str());
        SetIfAny(node, "subject", entry.subject);
        SetIfAny(node, "datetime", entry.dateTime);
        SetIfAny(node, "sender_name", entry.senderName);
        SetIfAny(node, "sender_addressing", entry.senderAddressing);
        SetIfAny(node, "recipient_name", entry.recipientName);
        SetIfAny(node, "recipient_addressing", entry.recipientAddressing);
        SetIfAny(node, "type", entry.type);
        SetIfAny(node, "read", entry.read);
        SetIfAny(node, "sent", entry.sent);
        SetIfAny(node, "conversation_id", entry.conversationId);
        SetIfAny(node, "direction", entry.direction);
    }
    return Write(document);
}

std::vector<EventReport> ParseEventReport(std::string_view bytes) {
    pugi::xml_document document;
    const auto root = Root(document, bytes, kReportRoot);
    // The version stands on the root element, so it is read once and copied into each event.
    const std::string version = Attribute(root, "version");
    std::vector<EventReport> events;
    for (const auto& node : root.children("event")) {
        EventReport event;
        event.version = version;
        event.type = Required(node, "type");
        event.handle = Required(node, "handle");
        event.folder = Attribute(node, "folder");
        event.oldFolder = Attribute(node, "old_folder");
        event.msgType = Attribute(node, "msg_type");
        event.readStatus = Attribute(node, "read_status");
        event.conversationId = Attribute(node, "conversation_id");
        events.push_back(std::move(event));
    }
    // Such a document is well-formed XML but reports nothing. Refusing it means a returned list
    // has at least one event.
    if (events.empty()) {
        throw MapFormatError("event report without an event");
    }
    return events;
}

std::string BuildEventReport(const EventReport& event) {
    pugi::xml_document document;
    auto root = document.append_child(kReportRoot);
    // An event with no version is sent as 1.1, so reading it back gives "1.1" and not the empty
    // string.
    root.append_attribute("version").set_value(event.version.empty() ? "1.1"
                                                                     : event.version.c_str());
    auto node = root.append_child("event");
    node.append_attribute("type").set_value(event.type.c_str());
    node.append_attribute("handle").set_value(event.handle.c_str());
    SetIfAny(node, "folder", event.folder);
    SetIfAny(node, "old_folder", event.oldFolder);
    SetIfAny(node, "msg_type", event.msgType);
    SetIfAny(node, "read_status", event.readStatus);
    SetIfAny(node, "conversation_id", event.conversationId);
    return Write(document);
}

// Only looks for the text of the end tag and does not parse. More than kMaxPhoneBody bytes also
// count as complete, so that gathering stops; ParseEventReport then refuses them for their size.
bool ReportComplete(std::string_view bytes) {
    return bytes.find("</MAP-event-report>") != std::string_view::npos ||
           bytes.size() > kMaxPhoneBody;
}

}  // namespace plat::corepwa::map
