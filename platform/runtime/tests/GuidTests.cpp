/*
 * Checks a 16-byte identifier through its text form, its bytes, its ordering and its hash. Parsing
 * accepts several spellings, but each leads to one canonical text, and equality follows the bytes
 * and not the spelling. TryParse and Parse are run on the same inputs, so one reports as an empty
 * result what the other throws.
 */
#include "plat/Guid.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "plat/Exception.h"

namespace plat {
namespace {

using namespace std::string_literals;

// Each byte has a different value that rises from left to right, so a swapped or misplaced byte
// changes the text.
constexpr std::string_view kCanonical = "00112233-4455-6677-8899-aabbccddeeff";

TEST(GuidTest, ParsesEveryAcceptedFormToTheSameCanonicalText) {
    // Upper, lower and mixed case are accepted, with or without one matching pair of braces; the
    // output is always lower case without them.
    const std::string_view accepted[] = {
        "00112233-4455-6677-8899-aabbccddeeff",   "00112233-4455-6677-8899-AABBCCDDEEFF",
        "00112233-4455-6677-8899-AaBbCcDdEeFf",   "{00112233-4455-6677-8899-aabbccddeeff}",
        "{00112233-4455-6677-8899-AABBCCDDEEFF}",
    };
    for (const std::string_view text : accepted) {
        const auto parsed = Guid::TryParse(text);
        // Ends the test here on failure, because the lines below dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(parsed->ToString(), kCanonical) << text;
        EXPECT_EQ(Guid::Parse(text), *parsed) << text;
    }
}

TEST(GuidTest, BytesFollowTheTextOrder) {
    // Byte 0 is the leftmost pair of digits and the rest follow in reading order. Layouts that
    // store the first three groups in little-endian order would start with 0x33 instead.
    const Guid::Bytes expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(Guid::Parse(kCanonical).ToBytes(), expected);
    EXPECT_EQ(Guid(expected).ToString(), kCanonical);
}

TEST(GuidTest, RejectsEverythingElse) {
    // Several entries keep the right length of 36 so that a length check alone cannot reject them:
    // a dash moved by one place, an underscore for a dash, a leading sign or 0x that number
    // parsers often accept, and an embedded NUL kept by the s suffix. Braces must come as one
    // matching pair.
    const std::string rejected[] = {
        "",
        "00112233445566778899aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddeef",
        "00112233-4455-6677-8899-aabbccddeeff0",
        "00112233-4455-6677-8899-aabbccddeefg",
        "0011223-34455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899_aabbccddeeff",
        "{00112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddeeff}",
        "{{00112233-4455-6677-8899-aabbccddeeff}}",
        "(00112233-4455-6677-8899-aabbccddeeff)",
        " 00112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddeeff ",
        "+0112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddee\0f"s,
        "0x112233-4455-6677-8899-aabbccddeeff",
    };
    for (const std::string& text : rejected) {
        EXPECT_FALSE(Guid::TryParse(text).has_value()) << text;
        EXPECT_THROW((void)Guid::Parse(text), FormatException) << text;
    }
}

TEST(GuidTest, EmptyIsAllZero) {
    EXPECT_TRUE(Guid().IsEmpty());
    EXPECT_EQ(Guid::Empty(), Guid());
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Guid::Parse("00000000-0000-0000-0000-000000000000").IsEmpty());
    EXPECT_FALSE(Guid::Parse(kCanonical).IsEmpty());
}

TEST(GuidTest, NewGuidIsRandomVersionFour) {
    const Guid first = Guid::NewGuid();
    const Guid second = Guid::NewGuid();
    // With 122 random bits, two equal results are practically impossible.
    EXPECT_NE(first, second);
    for (const Guid& guid : {first, second}) {
        // The upper four bits of byte 6 hold the version and the upper two bits of byte 8 the
        // variant, which is binary 10.
        EXPECT_EQ(guid.ToBytes()[6] >> 4, 4) << guid.ToString();
        EXPECT_EQ(guid.ToBytes()[8] >> 6, 0b10) << guid.ToString();
        // Byte 6 begins the third group: 8 digits, a dash, 4 digits and a dash put its first digit
        // at index 14.
        EXPECT_EQ(guid.ToString()[14], '4');
        EXPECT_EQ(Guid::Parse(guid.ToString()), guid);
    }
}

TEST(GuidTest, OrdersByBytesAndHashesEqualGuidsEqually) {
    // The low value has a large last byte and the high one a small first byte. Comparison must be
    // decided from the left, 00 against 01; starting at the right end would reverse the result.
    const Guid low = Guid::Parse("00000000-0000-0000-0000-0000000000ff");
    const Guid high = Guid::Parse("01000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    EXPECT_GT(high, low);
    EXPECT_LT(Guid::Empty(), low);

    const Guid again = Guid::Parse("{01000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(std::hash<Guid>{}(again), std::hash<Guid>{}(high));
    // The braced spelling gives the same bytes as the plain one, so the third element is a
    // duplicate and two remain.
    std::unordered_set<Guid> set{low, high, again};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace plat
