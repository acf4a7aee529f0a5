#include <array>
#include <numeric>

#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Utils/LogUtils.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "ObexLib/Utils/StreamExtensions.h"
#include "ObexTestSupport.h"

namespace ObexLib {
namespace {

using Testing::ExpectThrowWithMessage;
using Testing::FromHex;
using Utils::ObexBitConverter;

TEST(ObexBitConverter, ToBe16WritesBigEndianAndKeepsTheBufferOnFailure) {
    struct Case {
        std::int32_t value;
        std::size_t size;
        std::int32_t offset;
        const char* expected;  // hex of the whole buffer, or the error's text
        bool fails;
    };
    const Case cases[] = {
        {65535, 2, 0, "FFFF", false},
        {-1, 2, 0, "FFFF", false},
        {0x0102, 4, 2, "00000102", false},
        {65536, 2, 0, "Value 65536 is too large to be represented on 16 bits", true},
        {1, 1, 0, "output buffer length 1 is to small (must be >= 2)", true},
        {1, 4, 3, "offset 3 is too large (must be <= 2)", true},
        {1, 4, -1, "Offset -1 is negative", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Bytes buffer(c.size, 0xAA);
        if (c.fails) {
            ExpectThrowWithMessage<plat::ArgumentException>(
                [&] { ObexBitConverter::ToBe16(c.value, buffer, c.offset); }, c.expected);
            EXPECT_EQ(buffer, Bytes(c.size, 0xAA));
        } else {
            std::fill(buffer.begin(), buffer.end(), 0);
            ObexBitConverter::ToBe16(c.value, buffer, c.offset);
            EXPECT_EQ(buffer, FromHex(c.expected));
        }
    }
}

TEST(ObexBitConverter, ToBe32ChecksLikeToBe16) {
    Bytes buffer(4);
    ObexBitConverter::ToBe32(0x01020304, buffer, 0);
    EXPECT_EQ(buffer, FromHex("01020304"));
    ExpectThrowWithMessage<plat::ArgumentException>([&] { ObexBitConverter::ToBe32(1, buffer, 1); },
                                                    "offset 1 is too large (must be <= 0)");
}

TEST(ObexBitConverter, FromBeReadsUnsignedAndNamesTheBadArgument) {
    EXPECT_EQ(ObexBitConverter::FromBe16(FromHex("0102"), 0), 258);
    EXPECT_EQ(ObexBitConverter::FromBe16(FromHex("00FFFF"), 1), 65535);
    EXPECT_EQ(ObexBitConverter::FromBe32(FromHex("FFFFFFFF"), 0), 4294967295U);
    const struct {
        const char* hex;
        std::int32_t offset;
        bool wide;
        const char* message;
    } failures[] = {
        {"01", 0, false, "Invalid array length, expected >= 2, got 1"},
        {"010203", 2, false, "Invalid offset 2 must be 0 <= offset <=1"},
        {"010203", -1, false, "Invalid offset -1 must be 0 <= offset <=1"},
        {"010203", 0, true, "Invalid array length, expected >= 4, got 3"},
        {"0102030405", 2, true, "Invalid offset 2 must be 0 <= offset <= 1"},
    };
    for (const auto& f : failures) {
        const Bytes bytes = FromHex(f.hex);
        ExpectThrowWithMessage<plat::ArgumentException>(
            [&] {
                if (f.wide) {
                    (void)ObexBitConverter::FromBe32(bytes, f.offset);
                } else {
                    (void)ObexBitConverter::FromBe16(bytes, f.offset);
                }
            },
            f.message);
    }
}

TEST(ObexBitConverter, SwapGuidBytesReversesTheFirstThreeFieldsAndIsItsOwnInverse) {
    Bytes guid(16);
    std::iota(guid.begin(), guid.end(), 0);
    const auto swapped = ObexBitConverter::SwapGuidBytes(guid);
    EXPECT_EQ(swapped, FromHex("03020100 0504 0706 08090A0B0C0D0E0F"));
    EXPECT_EQ(ObexBitConverter::SwapGuidBytes(swapped), guid);
    ExpectThrowWithMessage<plat::ArgumentException>(
        [] { (void)ObexBitConverter::SwapGuidBytes(Bytes(15)); },
        "Invalid size for guildBytes array, (15), expected 16");
}

// Hands out at most `chunk` bytes per read and ends after `available` bytes.
class TrickleStream final : public Utils::IByteStream {
public:
    TrickleStream(Bytes bytes, std::int32_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                      std::int32_t count) override {
        const auto n = std::min<std::int32_t>(
            {count, chunk_, static_cast<std::int32_t>(bytes_.size() - pos_)});
        std::copy_n(bytes_.begin() + pos_, n, buffer.begin() + offset);
        pos_ += static_cast<std::size_t>(n);
        ++reads;
        return n;
    }
    std::int32_t ReadByte() override { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }
    void Write(std::span<const std::uint8_t>) override {}
    void WriteByte(std::uint8_t) override {}
    [[nodiscard]] std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
    [[nodiscard]] std::int64_t Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    int reads = 0;

private:
    Bytes bytes_;
    std::int32_t chunk_;
    std::size_t pos_ = 0;
};

TEST(StreamExtensions, ReadNBytesCollectsShortReadsInOrder) {
    TrickleStream stream(FromHex("0102030405"), 1);
    Bytes buffer(7);
    Utils::StreamExtensions::ReadNBytes(stream, buffer, 1, 5);
    EXPECT_EQ(buffer, FromHex("00 0102030405 00"));
    EXPECT_EQ(stream.reads, 5);
}

TEST(StreamExtensions, ReadNBytesReportsHowMuchArrivedBeforeTheEnd) {
    TrickleStream stream(FromHex("010203"), 2);
    Bytes buffer(5);
    ExpectThrowWithMessage<plat::EndOfStreamException>(
        [&] { Utils::StreamExtensions::ReadNBytes(stream, buffer, 0, 5); },
        "End of Stream encountered while attempting to read 5 bytes (read only 3 bytes)");
    EXPECT_EQ(buffer, FromHex("0102030000"));

    TrickleStream again(FromHex("01"), 2);
    EXPECT_FALSE(Utils::StreamExtensions::TryReadNBytes(again, buffer, 0, 2));
    EXPECT_TRUE(Utils::StreamExtensions::TryReadNBytes(again, buffer, 0, 0));
}

TEST(StreamExtensions, BigEndianRoundTripsThroughAMemoryStream) {
    Utils::MemoryStream stream;
    Utils::StreamExtensions::WriteBe16(stream, 0xBEEF);
    Utils::StreamExtensions::WriteBe32(stream, 0xCAFEBABE);
    EXPECT_EQ(stream.Buffer(), FromHex("BEEFCAFEBABE"));
    stream.SetPosition(0);
    EXPECT_EQ(Utils::StreamExtensions::ReadBe16(stream), 0xBEEF);
    EXPECT_EQ(Utils::StreamExtensions::ReadBe32(stream), 0xCAFEBABEU);
    EXPECT_THROW((void)Utils::StreamExtensions::ReadBe16(stream), plat::EndOfStreamException);
}

TEST(LogUtils, HexDumpShowsAtMost33Bytes) {
    const auto dump = [](std::size_t n) {
        Bytes bytes(n, 0xAB);
        return Utils::LogUtils::HexDump(std::span<const std::uint8_t>(bytes));
    };
    std::string pairs33;
    for (int i = 0; i < 33; ++i) pairs33 += "AB";
    EXPECT_EQ(Utils::LogUtils::HexDump(FromHex("01020A")), "[01020A]");
    EXPECT_EQ(dump(0), "[]");
    EXPECT_EQ(dump(33), "[" + pairs33 + "]");
    EXPECT_EQ(dump(34), "[" + pairs33 + "... 1 more byte(s)]");
    EXPECT_EQ(dump(40), "[" + pairs33 + "... 7 more byte(s)]");
    EXPECT_EQ(Utils::LogUtils::HexDump(OptionalBytes()), "[<null>]");
}

TEST(ObexErrors, CarryTheirDottedNamesAndAreNotTimeouts) {
    const Errors::ObexParsingException parsing("bad", Errors::OffendingObjectType::HEADER,
                                               FromHex("0102"));
    EXPECT_EQ(parsing.TypeName(), "ObexLib.Errors.ObexParsingException");
    EXPECT_EQ(parsing.Message(), "bad");
    EXPECT_EQ(parsing.OffendingBytes(), FromHex("0102"));
    EXPECT_EQ(Errors::ToString(parsing.GetOffendingObjectType()), "HEADER");
    const Errors::ObexFatalTimeoutException fatal;
    EXPECT_EQ(fatal.TypeName(), "ObexLib.Errors.ObexFatalTimeoutException");
    EXPECT_EQ(
        dynamic_cast<const plat::TimeoutException*>(static_cast<const plat::Exception*>(&fatal)),
        nullptr);
    EXPECT_EQ(plat::EndOfStreamException().HResult(), -2147024858);
}

}  // namespace
}  // namespace ObexLib
