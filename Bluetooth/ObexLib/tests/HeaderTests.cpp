#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Factories/ObexHeaderFactory.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexLib/Io/ObexHeaderIo.h"
#include "ObexTestSupport.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Headers;
using Base::ObexHeader;
using Base::ObexHeaderId;
using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using Configuration::ObexLibParsingMode;
using Configuration::ScopedParsingMode;
using Errors::ObexParsingException;
using Testing::CountLines;
using Testing::ExpectThrowWithMessage;
using Testing::FromHex;
using UtilityIntermediate::TlvList;

std::shared_ptr<ObexHeader> Read(const Bytes& bytes) {
    Utils::MemoryStream stream(bytes);
    return Io::ObexHeaderIo::ReadHeader(stream);
}

TEST(HeaderEncoding, EachClassWritesItsExactBytes) {
    const auto target = plat::Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    const struct {
        std::shared_ptr<ObexHeader> header;
        const char* hex;
    } cases[] = {
        {std::make_shared<ObexNameHeader>(""), "010003"},
        {std::make_shared<ObexNameHeader>(ObexHeaderId::BODY_HEADER), "010003"},
        {std::make_shared<ObexDescriptionHeader>(""), "0500050000"},
        {std::make_shared<ObexNameHeader>("A"), "01000700410000"},
        {std::make_shared<ObexNameHeader>("\xF0\x9F\x98\x80"), "010009D83DDE000000"},
        {std::make_shared<ObexTypeHeader>("text/x-vcard"), "420010746578742F782D766361726400"},
        {std::make_shared<ObexTypeHeader>(ObexHeaderId::TYPE_HEADER), "42000400"},
        {std::make_shared<ObexHttpHeader>(ObexHeaderId::HTTP_HEADER), "470003"},
        {std::make_shared<ObexTargetHeader>(target), "46001300112233445566778899AABBCCDDEEFF"},
        {std::make_shared<ObexWhoHeader>(ObexHeaderId::WHO_HEADER),
         "4A001300000000000000000000000000000000"},
        {std::make_shared<ObexBodyHeader>(FromHex("0102")), "4800050102"},
        {std::make_shared<ObexEndOfBodyHeader>(Bytes()), "490003"},
        {std::make_shared<ObexApplicationParametersHeader>(TlvList{{1, FromHex("05")}}),
         "4C0006010105"},
        {std::make_shared<ObexConnectionIdHeader>(1U), "CB00000001"},
        {std::make_shared<ObexConnectionIdHeader>(ObexHeaderId::COUNT_HEADER), "CBFFFFFFFF"},
        {std::make_shared<ObexCountHeader>(ObexHeaderId::COUNT_HEADER), "C000000000"},
        {std::make_shared<ObexLengthHeader>(7U), "C300000007"},
        {std::make_shared<ObexBinaryTimeHeader>(Utils::DateTime(1970, 1, 1, 0, 0, 10)),
         "C40000000A"},
        {std::make_shared<ObexSingleResponseModeHeader>(std::uint8_t{1}), "9701"},
        {std::make_shared<ObexSingleModeResponseParameterHeader>(ObexHeaderId::BYTE_TYPE), "9800"},
        {std::make_shared<Base::ObexByteSequenceHeader>(ObexHeaderId::OBJECT_CLASS_HEADER,
                                                        FromHex("AA")),
         "510004AA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(c.header->RawData(), FromHex(c.hex));
        // Decoding the bytes back gives a header of the same class that re-encodes them.
        const auto decoded = Read(FromHex(c.hex));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(typeid(*decoded), typeid(*c.header));
        decoded->InvalidateRawDataCache();
        EXPECT_EQ(decoded->RawData(), FromHex(c.hex));
    }
}

TEST(HeaderEncoding, RefusesWhatTheWireCannotCarry) {
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] {
            (void)Base::ObexUnicodeStringHeader::EncodeStringValue(ObexHeaderId::BODY_HEADER, "x",
                                                                   false);
        },
        "Invalid header ID BODY_HEADER (0x48) for string value");
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] {
            (void)Base::ObexByteSequenceHeader::EncodeByteSequenceValue(ObexHeaderId::NAME_HEADER,
                                                                        Bytes());
        },
        "Invalid header ID NAME_HEADER (0x01) for byte sequence value");
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] { (void)Base::ObexByteHeader::EncodeByteValue(ObexHeaderId::COUNT_HEADER, 1); },
        "Invalid header ID COUNT_HEADER (0xC0) for byte value");
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] { (void)Base::ObexUint32Header::EncodeUint32Value(ObexHeaderId::BYTE_TYPE, 1); },
        "Invalid header ID BYTE_TYPE (0x80) for Uint32 value");
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] { (void)ObexBodyHeader(Bytes(65533)).RawData(); },
        "Byte sequence length 65533 exceeds the maximum 65532");
    EXPECT_EQ(ObexBodyHeader(Bytes(65532)).RawData().size(), 65535U);
    EXPECT_THROW((void)ObexNameHeader(std::string(32766, 'a')).RawData(), plat::ArgumentException);
    EXPECT_EQ(ObexNameHeader(std::string(32765, 'a')).RawData().size(), 65535U);
    // Absent values cannot be encoded.
    EXPECT_THROW((void)ObexDescriptionHeader(ObexHeaderId::DESCRIPTION_HEADER).RawData(),
                 plat::ArgumentNullException);
    EXPECT_THROW((void)ObexBodyHeader(ObexHeaderId::BODY_HEADER).RawData(),
                 plat::ArgumentNullException);
    EXPECT_THROW(
        (void)ObexApplicationParametersHeader(ObexHeaderId::APP_PARAMETERS_HEADER).RawData(),
        plat::ArgumentNullException);
}

TEST(UnicodeDecoding, RobustModeToleratesWhatStrictModeRejects) {
    const struct {
        const char* hex;
        const char* robustValue;
        int robustWarnings;
        const char* strictMessage;  // null: decodes the same in STRICT
    } cases[] = {
        {"01000700410000", "A", 0, nullptr},
        {"010005 0000", "", 0, nullptr},
        {"010003", "", 0, nullptr},
        {"010006 004100", "A", 2, "Unicode Strings must be even in length, but got length 3"},
        {"010009 00410000", "A", 1, "Invalid raw data length field got 9, data size is 7"},
        {"010005 00410000", "A", 2, "Invalid raw data length field got 5, data size is 7"},
        {"010007 00410042", "AB", 1, "Missing NUL terminator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ScopedRecordingLogger log;
        {
            ScopedParsingMode robust(ObexLibParsingMode::ROBUST);
            EXPECT_EQ(Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::NAME_HEADER,
                                                                       FromHex(c.hex)),
                      c.robustValue);
            int warnings = 0;
            for (const auto& line : log->Lines()) {
                warnings += line.level == level_enum::warn;
            }
            EXPECT_EQ(warnings, c.robustWarnings);
        }
        ScopedParsingMode strict(ObexLibParsingMode::STRICT);
        if (c.strictMessage == nullptr) {
            EXPECT_EQ(Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::NAME_HEADER,
                                                                       FromHex(c.hex)),
                      c.robustValue);
            continue;
        }
        try {
            (void)Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::NAME_HEADER,
                                                                   FromHex(c.hex));
            ADD_FAILURE() << "no parsing error";
        } catch (const ObexParsingException& error) {
            EXPECT_EQ(error.Message(), c.strictMessage);
            EXPECT_EQ(error.OffendingBytes(), FromHex(c.hex));
        }
    }
}

TEST(UnicodeDecoding, TextsOfTheFailuresEveryModeRejects) {
    const struct {
        const char* hex;
        const char* message;
    } cases[] = {
        {"050005 0000", "Header ID mismatch Expected NAME_HEADER (0x01), got 0x05"},
        {"010002", "Invalid raw data length field got 2, should be >= $3"},
    };
    for (const auto& c : cases) {
        ExpectThrowWithMessage<ObexParsingException>(
            [&] {
                (void)Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::NAME_HEADER,
                                                                       FromHex(c.hex));
            },
            c.message);
    }
    ExpectThrowWithMessage<ObexParsingException>(
        [] {
            (void)Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::BODY_HEADER,
                                                                   FromHex("480003"));
        },
        "Invalid header ID BODY_HEADER (0x48) for string value");
    EXPECT_THROW(
        (void)Base::ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId::NAME_HEADER, Bytes()),
        plat::EndOfStreamException);
}

TEST(FixedDecoding, ByteSequenceByteAndUint32IgnoreTheMode) {
    for (const auto mode : {ObexLibParsingMode::ROBUST, ObexLibParsingMode::STRICT}) {
        ScopedParsingMode scoped(mode);
        const struct {
            std::function<void()> decode;
            const char* message;
        } cases[] = {
            {[] {
                 (void)Base::ObexByteSequenceHeader::DecodeByteSequenceValue(
                     ObexHeaderId::BODY_HEADER, FromHex("4800040102"));
             },
             "Invalid raw data length field got 4, data size is 5"},
            {[] {
                 (void)Base::ObexByteSequenceHeader::DecodeByteSequenceValue(
                     ObexHeaderId::BODY_HEADER, FromHex("490003"));
             },
             "Header ID mismatch Expected BODY_HEADER (0x48), got 0x49"},
            {[] {
                 (void)Base::ObexByteHeader::DecodeByteValue(
                     ObexHeaderId::SINGLE_RESPONSE_MODE_HEADER, FromHex("970100"));
             },
             "Invalid raw data length, must be $2"},
            {[] {
                 (void)Base::ObexByteHeader::DecodeByteValue(
                     ObexHeaderId::SINGLE_RESPONSE_MODE_HEADER, FromHex("9801"));
             },
             "Header ID mismatch Expected SINGLE_RESPONSE_MODE_HEADER (0x97), got 0x98"},
            {[] {
                 (void)Base::ObexUint32Header::DecodeUint32Value(ObexHeaderId::CONNECTION_ID_HEADER,
                                                                 FromHex("CB000001"));
             },
             "Invalid raw data length, must be $5"},
            {[] {
                 (void)Base::ObexUint32Header::DecodeUint32Value(static_cast<ObexHeaderId>(0x01),
                                                                 FromHex("0100000001"));
             },
             "Invalid header ID NAME_HEADER (0x01) for uint32 value"},
        };
        for (const auto& c : cases) {
            ExpectThrowWithMessage<plat::ArgumentException>(c.decode, c.message);
        }
    }
}

TEST(HeaderFactory, UnknownIdentifiersGetTheirEncodingsGenericClass) {
    const struct {
        std::uint8_t id;
        const std::type_info& type;
    } cases[] = {
        {0x30, typeid(Base::ObexUnicodeStringHeader)},
        {0x50, typeid(Base::ObexByteSequenceHeader)},
        {0x93, typeid(Base::ObexByteHeader)},
        {0xF0, typeid(Base::ObexUint32Header)},
        {0x01, typeid(ObexNameHeader)},
        {0x44, typeid(ObexIso8601TimeHeader)},
        {0xC4, typeid(ObexBinaryTimeHeader)},
        {0x4E, typeid(ObexAuthenticateResponseHeader)},
    };
    for (const auto& c : cases) {
        const auto header = Factories::ObexHeaderFactory::CreateObexHeader(c.id);
        EXPECT_EQ(typeid(*header), c.type) << int(c.id);
        EXPECT_EQ(static_cast<int>(header->Id()), c.id);
    }
    const auto generic = Read(FromHex("30000700420000"));
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->ToString(), "48 -> 'B'");
    const auto wide = Read(FromHex("F0000000FF"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->ToString(), "240 -> 255");
}

TEST(HeaderIo, ReadHeaderAnswersNullAndWarnsOnAnyFailure) {
    const struct {
        const char* hex;
        const char* warning;
    } cases[] = {
        {"",
         "Failed to read HEADER. Got exception System.IO.EndOfStreamException: End of stream "
         "occured while trying to read header ID"},
        {"480002",
         "Failed to read HEADER. Got exception System.ArgumentException: Packet length "
         "(2) is too small (expected >= 3)"},
        {"48000501",
         "Failed to read HEADER. Got exception System.IO.EndOfStreamException: End of "
         "Stream encountered while attempting to read 2 bytes (read only 1 bytes)"},
        {"CB0000", "System.IO.EndOfStreamException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ScopedRecordingLogger log;
        EXPECT_EQ(Read(FromHex(c.hex)), nullptr);
        EXPECT_EQ(CountLines(*log, level_enum::warn, c.warning), 1);
    }
    ScopedParsingMode strict(ObexLibParsingMode::STRICT);
    ScopedRecordingLogger log;
    EXPECT_EQ(Read(FromHex("010006004100")), nullptr);
    EXPECT_EQ(CountLines(*log, level_enum::warn,
                         "Got exception ObexLib.Errors.ObexParsingException: Unicode Strings must "
                         "be even in length, but got length 3"),
              1);
}

TEST(HeaderIo, AReceivedHeaderResendsItsBytesUntilAPropertyChanges) {
    // A Unicode header whose length field is too short decodes in ROBUST mode; it goes out again
    // exactly as it came, until its value is set.
    const auto received = FromHex("010005 00410000");
    auto header = std::make_shared<ObexNameHeader>(ObexHeaderId::NAME_HEADER);
    header->SetRawData(received);
    EXPECT_EQ(header->Value(), "A");
    EXPECT_EQ(header->RawData(), received);
    header->SetValue("A");
    EXPECT_EQ(header->RawData(), FromHex("01000700410000"));
}

TEST(HeaderDiagnostics, ShowTheValueOrTheBytesOfADefectiveOne) {
    const auto target = plat::Guid::Parse("F9EC7BC4-953C-11D2-984E-525400DC9E09");
    EXPECT_EQ(ObexNameHeader("a.txt").ToString(), "NAME_HEADER -> 'a.txt'");
    EXPECT_EQ(ObexTypeHeader("x-bt/MAP-msg-listing").ToString(),
              "TYPE_HEADER -> 'x-bt/MAP-msg-listing'");
    EXPECT_EQ(ObexConnectionIdHeader(7U).ToString(), "CONNECTION_ID_HEADER -> 7");
    EXPECT_EQ(ObexSingleResponseModeHeader(std::uint8_t{1}).ToString(),
              "SINGLE_RESPONSE_MODE_HEADER -> 1");
    EXPECT_EQ(ObexBodyHeader(FromHex("0102")).ToString(), "BODY_HEADER -> [4800050102]");
    EXPECT_EQ(ObexTargetHeader(target).ToString(),
              "TARGET_HEADER -> {f9ec7bc4-953c-11d2-984e-525400dc9e09}");
    EXPECT_EQ(ObexApplicationParametersHeader(TlvList{{1, FromHex("05")}, {2, FromHex("0001")}})
                  .ToString(),
              "APP_PARAMETERS_HEADER -> [(TAG: 0x01, Length: 1, Value: [05]), (TAG: 0x02, "
              "Length: 2, Value: [0001])]");
    EXPECT_EQ(ObexCountHeader(1U).ToString(), "COUNT_HEADER -> 1");

    // Defective typed values decode as headers; their text falls back to the bytes while Value
    // still raises.
    ScopedParsingMode strict(ObexLibParsingMode::STRICT);
    const auto shortTarget = Read(FromHex("460005AABB"));
    ASSERT_TRUE(shortTarget);
    EXPECT_EQ(shortTarget->ToString(), "TARGET_HEADER -> [460005AABB]");
    EXPECT_THROW((void)std::dynamic_pointer_cast<ObexTargetHeader>(shortTarget)->Value(),
                 ObexParsingException);
    const auto unterminated = Read(FromHex("4200056162"));
    ASSERT_TRUE(unterminated);
    EXPECT_EQ(unterminated->ToString(), "TYPE_HEADER -> [4200056162]");
    const auto badTlv = Read(FromHex("4C0006010305"));
    ASSERT_TRUE(badTlv);
    EXPECT_EQ(badTlv->ToString(), "APP_PARAMETERS_HEADER -> [4C0006010305]");
    const auto badTime = Read(FromHex("440005 3132"));
    ASSERT_TRUE(badTime);
    EXPECT_EQ(badTime->ToString(), "ISO_8601_TIME_HEADER -> '12'");
    EXPECT_THROW((void)std::dynamic_pointer_cast<ObexIso8601TimeHeader>(badTime)->Value(),
                 plat::FormatException);
}

TEST(HeaderIds, PrintTheirNamesOrTheirNumber) {
    EXPECT_EQ(Base::ToString(ObexHeaderId::COUNT_HEADER), "COUNT_HEADER");
    EXPECT_EQ(Base::ToString(ObexHeaderId::HEADER_TYPE_MASK), "COUNT_HEADER");
    EXPECT_EQ(Base::ToString(ObexHeaderId::WAN_UUID_HEADER), "WAN_UUID_HEADER");
    EXPECT_EQ(Base::ToString(static_cast<ObexHeaderId>(0x31)), "49");
}

}  // namespace
}  // namespace ObexLib
