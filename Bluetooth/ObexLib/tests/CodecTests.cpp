#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexTestSupport.h"
#include "plat/Clock.h"

namespace ObexLib {
namespace {

using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using Configuration::ObexLibParsingMode;
using Configuration::ScopedParsingMode;
using Errors::ObexParsingException;
using Headers::ObexBinaryTimeHeader;
using Headers::ObexIso8601TimeHeader;
using Headers::UtilityIntermediate::ObexAsciiStringHeader;
using Headers::UtilityIntermediate::ObexGuidHeader;
using Headers::UtilityIntermediate::ObexTlvHeader;
using Headers::UtilityIntermediate::TlvList;
using Testing::CountLines;
using Testing::ExpectThrowWithMessage;
using Testing::FromHex;
using Utils::DateTime;
using Utils::DateTimeKind;

TEST(AsciiCodec, EncodesOneQuestionMarkPerCharacterOutsideAscii) {
    EXPECT_EQ(ObexAsciiStringHeader::EncodeAsciiString("text/x-vcard", true),
              FromHex("746578742F782D7663617264 00"));
    EXPECT_EQ(ObexAsciiStringHeader::EncodeAsciiString("caf\xC3\xA9 \xF0\x9F\x98\x80", false),
              FromHex("636166 3F 20 3F"));
    EXPECT_EQ(ObexAsciiStringHeader::EncodeAsciiString("a\xFFz", false), FromHex("61 3F 7A"));
}

TEST(AsciiCodec, DecodingMarksEveryHighByteAndFollowsTheModeForTheTerminator) {
    ScopedRecordingLogger log;
    EXPECT_EQ(ObexAsciiStringHeader::DecodeAsciiString(FromHex("61C3A900"), true), "a??");
    EXPECT_EQ(ObexAsciiStringHeader::DecodeAsciiString(FromHex("6162"), false), "ab");
    {
        ScopedParsingMode robust(ObexLibParsingMode::ROBUST);
        EXPECT_EQ(ObexAsciiStringHeader::DecodeAsciiString(FromHex("6162"), true), "ab");
        EXPECT_EQ(ObexAsciiStringHeader::DecodeAsciiString(Bytes(), true), "");
        EXPECT_EQ(CountLines(*log, level_enum::debug,
                             "Expected NUL-terminated ASCII data, but NUL terminator is missing "
                             "[error ignored]"),
                  2);
    }
    ScopedParsingMode strict(ObexLibParsingMode::STRICT);
    ExpectThrowWithMessage<ObexParsingException>(
        [] { (void)ObexAsciiStringHeader::DecodeAsciiString(FromHex("6162"), true); },
        "ASCII string is not null terminated");
    ExpectThrowWithMessage<ObexParsingException>(
        [] { (void)ObexAsciiStringHeader::DecodeAsciiString(Bytes(), true); },
        "NUL terminated ASCII strings must be at least 1 byte");
    ExpectThrowWithMessage<plat::ArgumentNullException>(
        [] { (void)ObexAsciiStringHeader::DecodeAsciiString(std::nullopt, true); },
        "null ASCII string");
}

TEST(Iso8601Codec, OnlyUtcCarriesTheZAndTheLocalFormDecodesUnspecified) {
    const DateTime utc(2024, 1, 31, 23, 59, 59, DateTimeKind::Utc);
    EXPECT_EQ(ObexIso8601TimeHeader::EncodeIso8061Time(utc), "20240131T235959Z");
    EXPECT_EQ(ObexIso8601TimeHeader::EncodeIso8061Time(
                  DateTime(2024, 1, 31, 23, 59, 59, DateTimeKind::Local)),
              "20240131T235959");
    const auto back = ObexIso8601TimeHeader::DecodeIso8061Time("20240131T235959Z");
    EXPECT_EQ(back, utc);
    EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(ObexIso8601TimeHeader::DecodeIso8061Time("20240131T235959").Kind(),
              DateTimeKind::Unspecified);
    for (const char* bad : {"2024-01-31", "20240230T000000", "20240131T235959z", "20240131T2359590",
                            "20240131 235959"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)ObexIso8601TimeHeader::DecodeIso8061Time(bad), plat::FormatException);
    }
}

TEST(Iso8601Codec, TheDefaultHeaderReadsTheInjectedClock) {
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-01-31 23:59:59 UTC
    auto clock =
        std::make_shared<plat::ManualClock>(plat::WallTime(std::chrono::seconds(1706745599)));
    plat::ScopedDefaultClock scoped(clock);
    const ObexIso8601TimeHeader header(Headers::Base::ObexHeaderId::ISO_8601_TIME_HEADER);
    EXPECT_EQ(header.RawData(), FromHex("440012 3230323430313331 54 323335393539"));
    EXPECT_EQ(header.ToString(), "ISO_8601_TIME_HEADER -> '20240131T235959'");
}

TEST(GuidCodec, SendsTheTextsDigitsInOrder) {
    const auto guid = plat::Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(ObexGuidHeader::EncodeGuid(guid), FromHex("00112233445566778899AABBCCDDEEFF"));
    EXPECT_EQ(ObexGuidHeader::DecodeGuid(FromHex("00112233445566778899AABBCCDDEEFF")), guid);
}

TEST(GuidCodec, ToleratesTrailingBytesOnlyInRobustMode) {
    ScopedRecordingLogger log;
    const auto seventeen = FromHex("00112233445566778899AABBCCDDEEFF77");
    {
        ScopedParsingMode robust(ObexLibParsingMode::ROBUST);
        EXPECT_EQ(ObexGuidHeader::DecodeGuid(seventeen),
                  plat::Guid::Parse("00112233-4455-6677-8899-aabbccddeeff"));
        EXPECT_EQ(CountLines(*log, level_enum::warn,
                             "Trailing garbage detected while parsing GUID, length=17, should "
                             "have been 16"),
                  1);
        ExpectThrowWithMessage<ObexParsingException>(
            [] { (void)ObexGuidHeader::DecodeGuid(Bytes(15)); }, "Failed to read GUID");
    }
    ScopedParsingMode strict(ObexLibParsingMode::STRICT);
    ExpectThrowWithMessage<ObexParsingException>(
        [&] { (void)ObexGuidHeader::DecodeGuid(seventeen); }, "Failed to read GUID");
}

TEST(TlvCodec, DecodesTripletsAndStopsOrFailsAtATruncatedOne) {
    const auto list = ObexTlvHeader::DecodeTlvTriplets(FromHex("01010502020001"));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (TlvList{{1, FromHex("05")}, {2, FromHex("0001")}}));
    EXPECT_EQ(ObexTlvHeader::EncodeTlvTriplets(*list), FromHex("01010502020001"));
    EXPECT_FALSE(ObexTlvHeader::DecodeTlvTriplets(std::nullopt));
    EXPECT_FALSE(ObexTlvHeader::EncodeTlvTriplets(std::nullopt));
    EXPECT_EQ(ObexTlvHeader::DecodeTlvTriplets(FromHex("0700"))->front(),
              (Headers::UtilityIntermediate::TlvTriplet{7, {}}));

    const struct {
        const char* hex;
        std::size_t robustCount;
        const char* robustLog;
        const char* strictMessage;
    } truncated[] = {
        {"010305", 0, "Failed to read TLV VALUE, stopped parsing further TLVs",
         "Failed to read TLV VALUE (offending offset: 2)"},
        {"01010502", 1, "Failed to read TLV LENGTH, stopped parsing further TLVs",
         "Failed to read TLV LENGTH (offending offset: 4)"},
    };
    for (const auto& t : truncated) {
        SCOPED_TRACE(t.hex);
        ScopedRecordingLogger log;
        {
            ScopedParsingMode robust(ObexLibParsingMode::ROBUST);
            EXPECT_EQ(ObexTlvHeader::DecodeTlvTriplets(FromHex(t.hex))->size(), t.robustCount);
            EXPECT_EQ(CountLines(*log, level_enum::warn, t.robustLog), 1);
        }
        ScopedParsingMode strict(ObexLibParsingMode::STRICT);
        try {
            (void)ObexTlvHeader::DecodeTlvTriplets(FromHex(t.hex));
            ADD_FAILURE() << "no parsing error";
        } catch (const ObexParsingException& error) {
            EXPECT_EQ(error.Message(), t.strictMessage);
            EXPECT_EQ(error.OffendingBytes(), FromHex(t.hex));
        }
    }
}

TEST(TlvCodec, RefusesAValueItsLengthByteCannotCarry) {
    EXPECT_EQ(ObexTlvHeader::EncodeTlvTriplets(TlvList{{9, Bytes(255, 1)}})->size(), 257U);
    EXPECT_THROW((void)ObexTlvHeader::EncodeTlvTriplets(TlvList{{9, Bytes(256, 1)}}),
                 plat::ArgumentException);
    EXPECT_EQ((Headers::UtilityIntermediate::TlvTriplet{1, FromHex("05")}).ToString(),
              "(TAG: 0x01, Length: 1, Value: [05])");
}

TEST(BinaryTimeCodec, CountsSecondsSince1970RoundingHalvesToEven) {
    const auto epochPlus = [](std::int64_t ticks) {
        return ObexBinaryTimeHeader::EPOCH.AddTicks(ticks);
    };
    const std::int64_t second = DateTime::TicksPerSecond;
    const struct {
        DateTime when;
        std::uint32_t seconds;
    } cases[] = {
        {DateTime(1970, 1, 1, 0, 0, 10), 10},
        {DateTime(2106, 2, 7, 6, 28, 15), 4294967295U},
        {epochPlus(second / 2), 0},
        {epochPlus(3 * second / 2), 2},
        {epochPlus(5 * second / 2), 2},
        {epochPlus(second / 2 + 1), 1},
        {DateTime(1970, 1, 1, 0, 0, 10, DateTimeKind::Utc), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ObexBinaryTimeHeader::EncodeDateTimeValue(c.when), c.seconds);
    }
    EXPECT_EQ(ObexBinaryTimeHeader::DecodeDateTimeValue(10), DateTime(1970, 1, 1, 0, 0, 10));
    ExpectThrowWithMessage<plat::ArgumentOutOfRangeException>(
        [] { (void)ObexBinaryTimeHeader::EncodeDateTimeValue(DateTime(1969, 12, 31, 0, 0, 0)); },
        "The Date '1969-12-31 00:00:00'cannot be represented as a 32 bit offset");
    EXPECT_THROW((void)ObexBinaryTimeHeader::EncodeDateTimeValue(DateTime(2106, 2, 7, 6, 28, 16)),
                 plat::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace ObexLib
