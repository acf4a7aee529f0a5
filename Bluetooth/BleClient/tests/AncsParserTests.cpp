#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "BleClient/Gatt/AncsAnswerAssembler.h"
#include "BleClient/Gatt/AncsParser.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Clock.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using plat::bluetooth::Bytes;
using namespace std::chrono_literals;

void AppendAttribute(Bytes& out, std::uint8_t id, const std::string& value) {
    out.push_back(id);
    out.push_back(static_cast<std::uint8_t>(value.size() & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(value.size() >> 8U));
    out.insert(out.end(), value.begin(), value.end());
}

struct AnswerText {
    std::string date = "20240131T235959";
    std::string appId = "com.example.mail";
    std::string title = "Title";
    std::string subtitle = "Subtitle";
    std::string message = "Message";
};

Bytes NotificationAnswer(std::uint32_t uid, const AnswerText& text) {
    Bytes out = {0, static_cast<std::uint8_t>(uid), static_cast<std::uint8_t>(uid >> 8U),
                 static_cast<std::uint8_t>(uid >> 16U), static_cast<std::uint8_t>(uid >> 24U)};
    AppendAttribute(out, 5, text.date);
    AppendAttribute(out, 0, text.appId);
    AppendAttribute(out, 1, text.title);
    AppendAttribute(out, 2, text.subtitle);
    AppendAttribute(out, 3, text.message);
    return out;
}

Bytes AppAnswer(const std::string& appId, std::uint8_t attributeId, const std::string& name) {
    Bytes out = {1};
    out.insert(out.end(), appId.begin(), appId.end());
    out.push_back(0);
    AppendAttribute(out, attributeId, name);
    return out;
}

class AncsParserTest : public ::testing::Test {
protected:
    bool Parse(const Bytes& bytes, AncsParser::NotificationData& data) const {
        LittleEndianReader reader(bytes, 1);
        return parser.TryParseNotificationData(reader, data);
    }
    bool ParseApp(const Bytes& bytes, AncsParser::AppData& data) const {
        LittleEndianReader reader(bytes, 1);
        return parser.ParseAppData(bytes, reader, data);
    }

    // A fixed wall time, so "the PC's local now" is one known value.
    std::shared_ptr<plat::ManualClock> clock =
        std::make_shared<plat::ManualClock>(plat::WallTime{} + 1'700'000'000s);
    plat::ScopedDefaultClock defaultClock{clock};
    Brindlewave::Testing::ScopedRecordingLogger log;
    AncsParser parser;
};

TEST_F(AncsParserTest, NotificationSourceReadsEightBytesAndDropsShorterValues) {
    const auto event = AncsParser::ByteArrayToNotificationSourceData(
        Bytes{0x00, 0x10, 0x06, 0x01, 0x2A, 0x00, 0x00, 0x00, 0xEE});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventId, AncsEventId::NotificationAdded);
    EXPECT_EQ(event->eventFlags, AncsEventFlags::EventFlagNegativeAction);
    EXPECT_EQ(event->categoryId, AncsCategoryId::Email);
    EXPECT_EQ(event->categoryCount, 1);
    EXPECT_EQ(event->notifId, 42U);

    // Values outside the tables pass through as numbers.
    const auto odd = AncsParser::ByteArrayToNotificationSourceData(
        Bytes{0x07, 0xFF, 0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(odd);
    EXPECT_EQ(static_cast<int>(odd->eventId), 7);
    EXPECT_EQ(static_cast<int>(odd->categoryId), 32);
    EXPECT_EQ(odd->notifId, 0xFFFFFFFFU);

    EXPECT_FALSE(parser.ParseNotifSourceData({Bytes{0, 0, 0, 0, 1, 0, 0}, {}}));
    EXPECT_EQ(log->Lines().back().level, UiCommon::level_enum::warn);
}

TEST_F(AncsParserTest, RequestsAreWrittenFieldByField) {
    const struct {
        const char* name;
        Bytes actual;
        Bytes expected;
    } cases[] = {
        {"attributes", parser.GetNotifAttributesRequest(42),
         {0x00, 0x2A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0x03, 0xFF,
          0xFF}},
        {"positive", parser.GetPerformActionRequest(42, true), {0x02, 0x2A, 0x00, 0x00, 0x00, 0x00}},
        {"negative", parser.GetPerformActionRequest(42, false),
         {0x02, 0x2A, 0x00, 0x00, 0x00, 0x01}},
        {"large uid", parser.GetPerformActionRequest(0x01020304, true),
         {0x02, 0x04, 0x03, 0x02, 0x01, 0x00}},
        {"app", parser.GetAppAttributesRequest("a.b"), {0x01, 0x61, 0x2E, 0x62, 0x00, 0x00, 0x80}},
        {"empty app", parser.GetAppAttributesRequest(""), {0x01, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST_F(AncsParserTest, AnswerValuesGoByPositionAndDatesParseExactly) {
    using std::chrono::local_days;
    const auto now = AncsParser::LocalNow();
    const auto exact = local_days{std::chrono::year{2024} / 1 / 31} + 23h + 59min + 59s;
    const struct {
        std::string date;
        AncsTime expected;
    } dates[] = {
        {"", now},
        {"20240131T235959", exact},
        {"20240229T000000", local_days{std::chrono::year{2024} / 2 / 29}},
        {"20230229T000000", now},
        {"20240131T240000", now},
        {"20240131 235959", now},
        {"2024013AT235959", now},
        {"20240131T2359590", now},
        {"20240131T23595", now},
        {"\xff\xfe", now},
    };
    for (const auto& c : dates) {
        AnswerText text;
        text.date = c.date;
        AncsParser::NotificationData data;
        ASSERT_TRUE(Parse(NotificationAnswer(42, text), data)) << c.date;
        EXPECT_EQ(data.time, c.expected) << c.date;
        EXPECT_EQ(data.notifId, 42U);
        EXPECT_EQ(data.appId, "com.example.mail");
        EXPECT_EQ(data.title, "Title");
        EXPECT_EQ(data.subtitle, "Subtitle");
        EXPECT_EQ(data.message, "Message");
    }
}

TEST_F(AncsParserTest, EmptyValuesStayEmptyAndBadUtf8BecomesReplacementCharacters) {
    AnswerText text;
    text.title = "";
    text.appId = "";
    text.message = "caf\xc3\xa9 \xff!";
    AncsParser::NotificationData data;
    ASSERT_TRUE(Parse(NotificationAnswer(7, text), data));
    EXPECT_EQ(data.title, "");
    EXPECT_EQ(data.appId, "");
    EXPECT_EQ(data.message, "caf\xc3\xa9 \xef\xbf\xbd!");
}

TEST_F(AncsParserTest, ASubtitleTenBytesShortIsIncompleteWithItsShortfall) {
    AnswerText text;
    text.subtitle = std::string(30, 's');
    auto bytes = NotificationAnswer(42, text);
    // Cut the answer so the subtitle misses its last ten bytes (and the message is absent).
    bytes.resize(bytes.size() - (3 + text.message.size()) - 10);
    AncsParser::NotificationData data;
    EXPECT_FALSE(Parse(bytes, data));
    EXPECT_EQ(log->Texts().back().find("notifId=42 is incomplete, missing 10 bytes") !=
                  std::string::npos,
              true)
        << log->Texts().back();
}

TEST_F(AncsParserTest, EveryTruncationOfAnAnswerIsIncompleteAndNeverReadPast) {
    AnswerText text;
    text.title = std::string(30, 't');
    text.subtitle = std::string(20, 's');
    text.message = std::string(200, 'm');
    const auto full = NotificationAnswer(42, text);
    // A look that goes on from the previous, shorter cut must judge as a look from the start.
    AncsParser::NotificationProgress resumed;
    for (std::size_t length = 1; length < full.size(); ++length) {
        // A copy of exactly that length, so the sanitizer sees any read past it.
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        AncsParser::NotificationData data;
        LittleEndianReader reader(cut, 1);
        std::size_t parsedShortfall = 0;
        EXPECT_FALSE(parser.TryParseNotificationData(reader, data, &parsedShortfall)) << length;
        AncsParser::NotificationProgress fresh;
        std::size_t freshShortfall = 0;
        std::size_t resumedShortfall = 0;
        EXPECT_FALSE(parser.IsNotificationDataWhole(cut, fresh, freshShortfall)) << length;
        EXPECT_FALSE(parser.IsNotificationDataWhole(cut, resumed, resumedShortfall)) << length;
        EXPECT_EQ(freshShortfall, parsedShortfall) << length;
        EXPECT_EQ(resumedShortfall, parsedShortfall) << length;
    }
    std::size_t shortfall = 0;
    EXPECT_TRUE(parser.IsNotificationDataWhole(full, resumed, shortfall));
    AncsParser::NotificationData data;
    EXPECT_TRUE(Parse(full, data));
    EXPECT_EQ(data.message, text.message);
    // Decoding from where the resumed looks found the attributes reads the same answer.
    AncsParser::NotificationData decoded;
    EXPECT_FALSE(parser.DecodeWholeNotificationData(full, AncsParser::NotificationProgress{},
                                                    decoded));
    ASSERT_TRUE(parser.DecodeWholeNotificationData(full, resumed, decoded));
    EXPECT_EQ(std::tie(decoded.notifId, decoded.appId, decoded.title, decoded.subtitle,
                       decoded.message, decoded.time),
              std::tie(data.notifId, data.appId, data.title, data.subtitle, data.message,
                       data.time));

    const auto app = AppAnswer("com.example.mail", 0, "Mail");
    for (std::size_t length = 1; length < app.size(); ++length) {
        const Bytes cut(app.begin(), app.begin() + static_cast<std::ptrdiff_t>(length));
        AncsParser::AppData appData;
        EXPECT_FALSE(ParseApp(cut, appData)) << length;
    }
}

TEST_F(AncsParserTest, AppAnswersYieldTheNameOnlyForDisplayName) {
    const struct {
        Bytes answer;
        std::string appId;
        std::string name;
    } cases[] = {
        {AppAnswer("a.b", 0, "Mail"), "a.b", "Mail"},
        {AppAnswer("a.b", 0, ""), "a.b", ""},
        {AppAnswer("a.b", 1, "Other"), "a.b", ""},
        {AppAnswer("", 0, "X"), "", "X"},
    };
    for (const auto& c : cases) {
        AncsParser::AppData data;
        ASSERT_TRUE(ParseApp(c.answer, data)) << c.appId;
        EXPECT_EQ(data.appId, c.appId);
        EXPECT_EQ(data.appName, c.name);
    }
    // A lenient phone also answers the second id our request lists; the answer is whole only
    // with it, so its rest never opens the next answer.
    auto withTail = AppAnswer("a.b", 0, "Mail");
    withTail.insert(withTail.end(), {0x80, 0x00, 0x00});
    AncsParser::AppData data;
    EXPECT_TRUE(ParseApp(withTail, data));
    EXPECT_EQ(data.appName, "Mail");
    withTail.pop_back();
    EXPECT_FALSE(ParseApp(withTail, data));
}

TEST_F(AncsParserTest, TheAssemblerKeepsPiecesAndDropsWhatNoAnswerCanHold) {
    AncsAnswerAssembler assembler(parser);
    const auto answer = NotificationAnswer(9, AnswerText{});
    // Empty values carry nothing; a one-byte last piece completes the answer.
    EXPECT_FALSE(assembler.Feed({}));
    EXPECT_FALSE(assembler.Feed(Bytes(answer.begin(), answer.end() - 1)));
    EXPECT_FALSE(assembler.Feed({}));
    const auto whole = assembler.Feed(Bytes(answer.end() - 1, answer.end()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::get<AncsParser::NotificationData>(*whole).message, "Message");
    EXPECT_EQ(assembler.KeptBytes(), 0U);
    // An app answer that never ends its identifier is dropped at the cap.
    EXPECT_FALSE(assembler.Feed(Bytes{1}));
    const Bytes filler(4096, 'x');
    while (assembler.KeptBytes() > 0) {
        ASSERT_FALSE(assembler.Feed(filler));
    }
    EXPECT_EQ(log->Lines().back().level, UiCommon::level_enum::warn);
    // The next answer starts clean.
    EXPECT_TRUE(assembler.Feed(AppAnswer("a.b", 0, "Mail")));
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
