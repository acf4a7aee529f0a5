#include <gtest/gtest.h>

#include <string>

#include "corepwa/map/AppParams.h"
#include "corepwa/map/BMessage.h"
#include "corepwa/map/Listings.h"
#include "corepwa/map/MapClient.h"
#include "corepwa/map/MapError.h"

namespace plat::corepwa::map {
namespace {

BMessage SentSms(std::string content) {
    BMessage message;
    message.folder = "telecom/msg/outbox";
    message.recipients.push_back({"", {"+15550100"}});
    message.content = std::move(content);
    return message;
}

TEST(MapBMessage, BuildsTheFramedFormAndReadsItBack) {
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x91\x8B";
    const auto bytes = BuildBMessage(SentSms(text));
    const std::string framed = "BEGIN:MSG\r\n" + text + "\r\nEND:MSG\r\n";
    EXPECT_NE(bytes.find("LENGTH:" + std::to_string(framed.size()) + "\r\n" + framed), std::string::npos);
    EXPECT_NE(bytes.find("BEGIN:BENV\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:+15550100\r\nEND:VCARD"),
              std::string::npos);
    EXPECT_TRUE(bytes.starts_with("BEGIN:BMSG\r\nVERSION:1.0\r\nSTATUS:READ\r\nTYPE:SMS_GSM\r\n"
                                  "FOLDER:telecom/msg/outbox\r\n"));
    EXPECT_EQ(ParseBMessage(bytes), SentSms(text));
}

TEST(MapBMessage, FramesByLengthSoAnEndLineInTheTextSurvives) {
    const std::string text = "one\r\nEND:MSG\r\nEND:BBODY\r\ntwo";
    EXPECT_EQ(ParseBMessage(BuildBMessage(SentSms(text))).content, text);
}

TEST(MapBMessage, AcceptsALengthOfTheContentAlone) {
    const std::string bytes =
        "BEGIN:BMSG\r\nVERSION:1.0\r\nSTATUS:UNREAD\r\nTYPE:SMS_GSM\r\nFOLDER:telecom/msg/inbox\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Alice\r\nTEL;TYPE=CELL:+15550101\r\nEND:VCARD\r\n"
        "BEGIN:BENV\r\nBEGIN:BBODY\r\nCHARSET:UTF-8\r\nLENGTH:5\r\nBEGIN:MSG\r\nhello\r\nEND:MSG\r\n"
        "END:BBODY\r\nEND:BENV\r\nEND:BMSG\r\n";
    const auto message = ParseBMessage(bytes);
    EXPECT_EQ(message.content, "hello");
    EXPECT_EQ(message.status, "UNREAD");
    ASSERT_EQ(message.originators.size(), 1U);
    EXPECT_EQ(message.originators[0], (BMessageCard{"Alice", {"+15550101"}}));
}

TEST(MapAppParams, EncodesBigEndianAndTheConversationIdAsSixteenBytes) {
    const auto id = ConversationIdParam("0123456789ABCDEF0123456789abcdef");
    ASSERT_TRUE(id);
    const auto bytes = Encode({U16Param(tags::MaxListCount, 0x0102), U8Param(tags::Charset, 1), *id});
    const Bytes expected{0x01, 0x02, 0x01, 0x02, 0x14, 0x01, 0x01, 0x22, 0x10, 0x01, 0x23,
                         0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89,
                         0xAB, 0xCD, 0xEF};
    EXPECT_EQ(bytes, expected);
    const auto decoded = Decode(bytes);
    EXPECT_EQ(FindNumber(decoded, tags::MaxListCount), 0x0102U);
    EXPECT_EQ(HexId(Find(decoded, tags::ConversationId)->value), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_FALSE(ConversationIdParam("0123"));
    EXPECT_FALSE(ConversationIdParam("0123456789ABCDEF0123456789ABCDEG"));
    EXPECT_THROW((void)Decode(Bytes{0x01, 0x02, 0x00}), MapFormatError);
}

TEST(MapListings, ReadWhatThePhoneWrites) {
    const std::vector<ConversationEntry> conversations{
        {"0123456789ABCDEF0123456789ABCDEF", "Al & \"Co\"", "20240105T101500+0100", "no", "<hi>",
         {{"+15550101", "Alice"}, {"+15550102", "Bob"}}}};
    EXPECT_EQ(ParseConversationListing(BuildConversationListing(conversations)), conversations);
    MessageEntry entry;
    entry.handle = "20";
    entry.dateTime = "20240105T101500Z";
    entry.direction = "incoming";
    entry.conversationId = conversations[0].id;
    EXPECT_EQ(ParseMessageListing(BuildMessageListing({entry})), std::vector<MessageEntry>{entry});
    const EventReport report{"1.0", "MessageShift", "20", "telecom/msg/sent", "telecom/msg/outbox",
                             "SMS_GSM", "", ""};
    EXPECT_EQ(ParseEventReport(BuildEventReport(report)), std::vector<EventReport>{report});
}

TEST(MapRecords, MapsListingFieldsOntoTheModel) {
    MessageEntry entry;
    entry.handle = "7";
    entry.dateTime = "20240105T101500+0100";
    entry.type = "MMS";
    entry.direction = "outgoingpending";
    BMessage body;
    body.content = "Content-Type: text/plain\r\n\r\nhi";
    const auto record = ToRecord(entry, &body);
    EXPECT_EQ(record.dateTime, "20240105T101500");
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(record.status, static_cast<std::int32_t>(MessageState::Sending));
    EXPECT_FALSE(record.incoming);
    EXPECT_TRUE(record.text.empty());
    EXPECT_EQ(record.mimeEntity, body.content);
    EXPECT_EQ(record.handlesGroup, std::vector<std::string>{"7"});
    entry.direction = "incoming";
    entry.read = "yes";
    entry.type = "SMS_CDMA";
    const auto incoming = ToRecord(entry, &body);
    EXPECT_EQ(incoming.status, static_cast<std::int32_t>(MessageState::Read));
    EXPECT_EQ(incoming.type, 0);
    EXPECT_EQ(incoming.text, body.content);
}

// Bytes a phone may send that the protocol does not allow: every reader refuses them with
// its one error, never by crashing.
TEST(MapCodec, RefusesMalformedPhoneBytes) {
    const std::string good = BuildBMessage(SentSms("hello"));
    std::string lengthPastBody = good;
    lengthPastBody.replace(lengthPastBody.find("LENGTH:"), 9, "LENGTH:99");
    std::string unclosedEnvelope = good.substr(0, good.find("END:BENV"));
    std::string badUtf8 = BuildBMessage(SentSms("h\xC3\x28llo"));
    const std::string huge(5U * 1024U * 1024U, 'a');
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const std::vector<Case> cases{
        {"truncated listing", [] { (void)ParseConversationListing("<MAP-convo-listing><conversation id=\"1\""); }},
        {"wrong root", [] { (void)ParseMessageListing("<MAP-convo-listing version=\"1.0\"/>"); }},
        {"message without handle", [] { (void)ParseMessageListing("<MAP-msg-listing><msg subject=\"x\"/></MAP-msg-listing>"); }},
        {"report without handle", [] { (void)ParseEventReport("<MAP-event-report version=\"1.0\"><event type=\"NewMessage\"/></MAP-event-report>"); }},
        {"report without event", [] { (void)ParseEventReport("<MAP-event-report version=\"1.0\"></MAP-event-report>"); }},
        {"listing not UTF-8", [] { (void)ParseConversationListing("<MAP-convo-listing><conversation id=\"\xFF\"/></MAP-convo-listing>"); }},
        {"LENGTH past the body", [&] { (void)ParseBMessage(lengthPastBody); }},
        {"unclosed BENV", [&] { (void)ParseBMessage(unclosedEnvelope); }},
        {"content not UTF-8", [&] { (void)ParseBMessage(badUtf8); }},
        {"LENGTH not a number", [&] {
             std::string bad = good;
             bad.replace(bad.find("LENGTH:") + 7, 1, "x");
             (void)ParseBMessage(bad);
         }},
        {"5 MiB bMessage", [&] { (void)ParseBMessage("BEGIN:BMSG\r\n" + huge); }},
        {"5 MiB listing", [&] { (void)ParseMessageListing("<MAP-msg-listing>" + huge); }},
        {"empty", [] { (void)ParseBMessage(""); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.read(), MapFormatError) << c.name;
    }
}

}  // namespace
}  // namespace plat::corepwa::map
