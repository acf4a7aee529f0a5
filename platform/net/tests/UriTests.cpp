/*
 * Checks how a Uri is split into parts and when one is the base of another. Parsing normalises
 * what the accessors return but keeps the original text, and the base test works on those parts,
 * so different spellings of the same place match while lookalike text doesn't.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/Exception.h"
#include "plat/net/Uri.h"

namespace {

using plat::net::Uri;

TEST(Uri, ExposesItsPartsWithTheDefaultPortFilledIn) {
    // The host loses its capitals and its trailing dot, while ToString gives back the text as it
    // came.
    const auto uri = Uri::Parse("HTTPS://App.Example.COM./a/b?x=1#top");
    EXPECT_EQ(uri.Scheme(), "https");
    EXPECT_EQ(uri.Host(), "app.example.com");
    EXPECT_EQ(uri.Port(), 443);
    EXPECT_EQ(uri.Path(), "/a/b");
    EXPECT_EQ(uri.Query(), "x=1");
    EXPECT_EQ(uri.Fragment(), "top");
    EXPECT_EQ(uri.ToString(), "HTTPS://App.Example.COM./a/b?x=1#top");
    EXPECT_EQ(Uri::Parse("http://h:8080").Port(), 8080);
    EXPECT_EQ(Uri::Parse("wss://h/").Port(), 443);
}

TEST(Uri, RelativeOrMalformedTextIsAFormatError) {
    // The last entry has a scheme but no host, which isn't enough.
    for (const char* text : {"", "/relative/path", "no scheme here", "https://"}) {
        EXPECT_THROW((void)Uri::Parse(text), plat::FormatException) << text;
    }
}

struct BaseCase {
    const char* base;
    const char* other;
    bool expected;
};

TEST(Uri, IsBaseOfComparesPartsNotText) {
    // A base path matches whole segments: "/app" covers "/app/page" but not "/apple". Text before
    // an "@" is user information, so the host is what follows it.
    const std::vector<BaseCase> cases = {
        {"https://app.example.com", "https://APP.Example.com/x", true},
        {"https://app.example.com", "https://app.example.com:443/x", true},
        {"https://app.example.com", "https://app.example.com./x", true},
        {"https://app.example.com", "https://app.example.com", true},
        {"https://app.example.com", "https://app.example.com.evil.test/x", false},
        {"https://app.example.com", "https://app.example.com@evil.test/x", false},
        {"https://app.example.com", "https://user@app.example.com/x", true},
        {"https://app.example.com", "https://app.example.com:8443/x", false},
        {"https://app.example.com", "http://app.example.com/x", false},
        {"https://app.example.com/app", "https://app.example.com/app", true},
        {"https://app.example.com/app", "https://app.example.com/app/page", true},
        {"https://app.example.com/app/", "https://app.example.com/app/page", true},
        {"https://app.example.com/app", "https://app.example.com/apple", false},
        {"https://app.example.com/app", "https://app.example.com/", false},
    };
    // Both sides are parsed first, so an entry that failed to parse would throw instead of
    // counting as false.
    for (const auto& c : cases) {
        EXPECT_EQ(Uri::Parse(c.base).IsBaseOf(Uri::Parse(c.other)), c.expected)
            << c.base << " over " << c.other;
    }
}

}  // namespace
