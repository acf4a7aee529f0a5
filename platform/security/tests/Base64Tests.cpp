#include "plat/security/Base64.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace plat::security {
namespace {

using testing::BytesOf;

struct Vector {
    const char* clear;
    const char* encoded;
};

// RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, RfcVectorsBothWays) {
    for (const auto& vector : kRfcVectors) {
        SCOPED_TRACE(vector.clear);
        EXPECT_EQ(Base64::Encode(BytesOf(vector.clear)), vector.encoded);
        EXPECT_EQ(Base64::Decode(vector.encoded), BytesOf(vector.clear));
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all;
    for (int value = 0; value < 256; ++value) {
        all.push_back(static_cast<std::uint8_t>(value));
    }
    const auto text = Base64::Encode(all);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64::Decode(text), all);
}

TEST(Base64Test, RejectsWhatIsNotBase64) {
    constexpr const char* kRejected[] = {
        "Zg",        // bad length
        "Zm9vY",     // bad length
        "Zg=",       // bad length
        "Zm9v\n",    // line break
        "Zm 9",      // space
        "Zm9-",      // URL-safe alphabet
        "Zm_v",      // URL-safe alphabet
        "Zg=a",      // padding in the middle of a group
        "Z===",      // too much padding
        "====",      // padding only
        "Zg==Zm9v",  // padding before the last group
        "Zm9v\xC3\xA9=",
    };
    for (const auto* text : kRejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Base64::Decode(text), FormatException);
    }
}

}  // namespace
}  // namespace plat::security
