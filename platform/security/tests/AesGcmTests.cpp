/*
 * Checks AesGcm against published AES-256 vectors in both directions, then checks that it refuses
 * changed input. Each case is sealed and compared with the expected ciphertext and tag, and that
 * result is opened again. The same sealed data is then tried with a damaged tag and with different
 * associated data.
 */
#include "plat/security/AesGcm.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace plat::security {
namespace {

using testing::FromHex;

// One vector, with each field after name written as hex that the test decodes with FromHex.
struct GcmCase {
    const char* name;
    const char* key;
    const char* nonce;
    const char* aad;
    const char* plaintext;
    const char* ciphertext;
    const char* tag;
};

constexpr const char* kZeroKey = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr const char* kKey = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
constexpr const char* kPlaintext =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
constexpr const char* kCiphertext =
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad";

// Test cases 13 to 16 of the GCM specification's AES-256 vectors (96-bit nonces).
const GcmCase kCases[] = {
    {"13", kZeroKey, "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"14", kZeroKey, "000000000000000000000000", "", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"15", kKey, "cafebabefacedbaddecaf888", "", kPlaintext, kCiphertext,
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"16", kKey, "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(AesGcmTest, PublishedVectorsSealAndOpen) {
    // Case 16 matters for its lengths: 60 bytes of plaintext end in a partial block of 12, and 20
    // bytes of associated data do not fill whole blocks either.
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        const auto key = FromHex(test.key);
        const auto nonce = FromHex(test.nonce);
        const auto aad = FromHex(test.aad);
        const auto plaintext = FromHex(test.plaintext);
        // The span's length is fixed by its type, so the decoded key must be exactly kKeySize
        // bytes long. The nonce below follows the same rule.
        const auto key_span =
            std::span<const std::uint8_t, AesGcm::kKeySize>(key.data(), key.size());
        const auto nonce_span =
            std::span<const std::uint8_t, AesGcm::kNonceSize>(nonce.data(), nonce.size());

        const auto sealed = AesGcm::Seal(key_span, nonce_span, aad, plaintext);
        EXPECT_EQ(sealed.ciphertext, FromHex(test.ciphertext));
        EXPECT_EQ(std::vector<std::uint8_t>(sealed.tag.begin(), sealed.tag.end()),
                  FromHex(test.tag));

        const auto opened = AesGcm::Open(key_span, nonce_span, aad, sealed.ciphertext, sealed.tag);
        // An assertion that stops the test, since the next line dereferences the result.
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, plaintext);

        auto bad_tag = sealed.tag;
        // A single flipped bit must be enough for refusal.
        bad_tag[0] ^= 1;
        EXPECT_FALSE(AesGcm::Open(key_span, nonce_span, aad, sealed.ciphertext, bad_tag));
        auto other_aad = aad;
        // GCM fills associated data up to a block with zeros before hashing, so an added zero byte
        // changes nothing but the recorded length. Opening must fail on that length alone.
        other_aad.push_back(0);
        EXPECT_FALSE(AesGcm::Open(key_span, nonce_span, other_aad, sealed.ciphertext, sealed.tag));
    }
}

}  // namespace
}  // namespace plat::security
