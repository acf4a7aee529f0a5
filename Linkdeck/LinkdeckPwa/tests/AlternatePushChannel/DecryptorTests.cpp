/*
 * Tests the push message decryptor from its smallest pieces up to whole messages. The first groups
 * check key derivation, info blocks, padding, AES-GCM and text decoding on their own, followed by
 * keys, Base64url and header parameters. The last group runs Decrypt on published vectors and then
 * changes one input at a time. Besides the results, the tests fix which exception type each kind
 * of bad input raises, since callers can tell malformed text from failed cryptography by it.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "AlternatePushChannel/Utf8Text.h"
#include "LinkdeckPwa/AlternatePushChannel/CryptographicException.h"
#include "LinkdeckPwa/AlternatePushChannel/Decryptor.h"
#include "LinkdeckPwa/AlternatePushChannel/ECKeyHelper.h"
#include "LinkdeckPwa/AlternatePushChannel/EncodingHeaderParameters.h"
#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"
#include "Support/WebPushVectors.h"
#include "plat/Exception.h"

namespace {

using AlternatePushChannel::Library::CryptographicException;
using AlternatePushChannel::Library::Decryptor;
using AlternatePushChannel::Library::ECKeyHelper;
using AlternatePushChannel::Library::EncodingHeaderParameters;
using AlternatePushChannel::Library::WebEncoder;
using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "0b0c" gives {0x0b, 0x0c}. An empty string gives no bytes, and an
// odd last digit is ignored. Writing the bound as i + 1 avoids an unsigned underflow for empty
// input.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes Text(std::string_view text) {
    return {text.begin(), text.end()};
}

// ---- HKDF (RFC 5869 appendix A, SHA-256 cases; one block, so 32 bytes of the OKM) ----

struct HkdfCase {
    const char* name;
    std::string ikm, salt, info, prk, okm32;
};

class HkdfVectors : public ::testing::TestWithParam<HkdfCase> {};

TEST_P(HkdfVectors, MatchTheRfc) {
    const auto& c = GetParam();
    // The extract step alone: an HMAC keyed with the salt over the input key material must give
    // the PRK. The last check of this test starts from that PRK, so a failure shows which half of
    // HKDF is wrong.
    EXPECT_EQ(Decryptor::HmacSha256(FromHex(c.salt)).ComputeHash(FromHex(c.ikm)), FromHex(c.prk));
    // The published output has 42 bytes, but only one SHA-256 block is produced, so the result
    // stops at 32.
    EXPECT_EQ(Decryptor::HKDF(FromHex(c.salt), FromHex(c.ikm), FromHex(c.info), 42),
              FromHex(c.okm32))
        << "a length above 32 yields the single block";
    // The length is in bytes and the expected text in hex: 16 bytes are the first 32 digits.
    EXPECT_EQ(Decryptor::HKDF(FromHex(c.salt), FromHex(c.ikm), FromHex(c.info), 16),
              FromHex(c.okm32.substr(0, 32)));
    EXPECT_EQ(Decryptor::HKDFSecondStep(FromHex(c.prk), FromHex(c.info), 32), FromHex(c.okm32));
}

// A1 uses a salt and an info value, A3 leaves both empty. The lambda puts the case name into the
// test name, so a failure reads as A1 or A3 instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Rfc5869, HkdfVectors,
    ::testing::Values(HkdfCase{"A1", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b",
                               "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
                               "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
                               "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"},
                      HkdfCase{"A3", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
                               "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
                               "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- info blocks, lengths, padding ----

TEST(DecryptorPieces, ConvertIntKeepsTheLow16BitsBigEndian) {
    using Pair = std::array<std::uint8_t, 2>;
    // 65 is 0x0041, high byte first. In 0x12345 the leading 1 lies above bit 15 and is dropped,
    // which leaves 0x2345; -1 has all 16 low bits set.
    EXPECT_EQ(Decryptor::ConvertInt(65), (Pair{0x00, 0x41}));
    EXPECT_EQ(Decryptor::ConvertInt(0x1234), (Pair{0x12, 0x34}));
    EXPECT_EQ(Decryptor::ConvertInt(0x12345), (Pair{0x23, 0x45}));
    EXPECT_EQ(Decryptor::ConvertInt(-1), (Pair{0xFF, 0xFF}));
}

TEST(DecryptorPieces, InfoChunkNamesTheEncodingCurveAndBothKeys) {
    const Bytes recipient{4, 1, 2};
    const Bytes sender{4, 9};
    Bytes expected = Text("Content-Encoding: aesgcm");
    // The zero byte is pushed separately because a literal passed to Text ends at its first zero
    // byte.
    expected.push_back(0);
    for (auto b : Text("P-256")) expected.push_back(b);
    // Read in order: the zero after the curve name, the length 3 in two bytes, the recipient key 4
    // 1 2, the length 2 in two bytes, the sender key 4 9. The recipient must come before the
    // sender, or both sides would derive different keys.
    const Bytes tail{0, 0, 3, 4, 1, 2, 0, 2, 4, 9};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Decryptor::CreateInfoChunk("aesgcm", recipient, sender), expected);
}

TEST(DecryptorPieces, PaddingLengthComesFirst) {
    struct Case {
        Bytes data;
        std::optional<Bytes> text;
    };
    // The first two bytes hold the padding length, high byte first. In {0, 3, 0, 0, 0, 'h', 'i'}
    // that is 3, so 2 + 3 = 5 bytes are skipped and "hi" remains. {0, 2, 0, 0} is all padding and
    // gives a valid empty text. {1, 0, 'x'} announces 256 bytes with only one left, and {0} is too
    // short for the length itself.
    const std::vector<Case> cases = {
        {{0, 0, 'h', 'i'}, Bytes{'h', 'i'}},
        {{0, 3, 0, 0, 0, 'h', 'i'}, Bytes{'h', 'i'}},
        {{0, 2, 0, 0}, Bytes{}},
        {{0, 0}, Bytes{}},
        {{0}, std::nullopt},
        {{}, std::nullopt},
        {{0, 5, 0, 0}, std::nullopt},
        {{1, 0, 'x'}, std::nullopt},
    };
    for (const auto& c : cases) {
        // An empty optional means that the call must throw, while an empty Bytes value is a normal
        // result.
        if (c.text) {
            EXPECT_EQ(Decryptor::RemovePaddingFromPayload(c.data), *c.text);
        } else {
            EXPECT_THROW((void)Decryptor::RemovePaddingFromPayload(c.data), CryptographicException);
        }
    }
}

TEST(DecryptorPieces, AesGcmRefusesShortMessagesBadKeysAndBadTags) {
    const Bytes key(16, 7);
    const Bytes nonce(12, 1);
    // The tag alone takes 16 bytes, so a message of 15 cannot hold one. The next call has a long
    // enough message but a key of 15 bytes, which is an argument error rather than a cryptographic
    // one.
    EXPECT_THROW((void)Decryptor::DecryptAes(nonce, key, Bytes(15, 0)), CryptographicException);
    EXPECT_THROW((void)Decryptor::DecryptAes(nonce, Bytes(15, 7), Bytes(20, 0)),
                 plat::ArgumentException);
    // The lengths are all valid here, so it is the tag comparison that fails.
    EXPECT_THROW((void)Decryptor::DecryptAes(nonce, key, Bytes(32, 0)), CryptographicException);

    // Seal with OpenSSL directly, then open, and open a copy with one bit flipped.
    const Bytes plain = Text("\x00\x00hello");
    // Leaves 16 bytes after the ciphertext for the tag, the layout that DecryptAes expects.
    Bytes sealed(plain.size() + 16);
    auto* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, key.data(), nonce.data()), 1);
    ASSERT_EQ(
        EVP_EncryptUpdate(ctx, sealed.data(), &n, plain.data(), static_cast<int>(plain.size())), 1);
    ASSERT_EQ(EVP_EncryptFinal_ex(ctx, sealed.data() + n, &n), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain.size()), 1);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(Decryptor::DecryptAes(nonce, key, sealed), plain);
    // Changes one bit in the first and in the last byte. Either change must fail authentication
    // instead of giving altered text.
    for (std::size_t at : {std::size_t{0}, sealed.size() - 1}) {
        auto damaged = sealed;
        damaged[at] ^= 0x01;
        EXPECT_THROW((void)Decryptor::DecryptAes(nonce, key, damaged), CryptographicException);
    }
}

TEST(DecryptorPieces, TextIsUtf8WithReplacementForIllFormedBytes) {
    using AlternatePushChannel::Library::detail::Utf8Text;
    // Each ill-formed piece becomes U+FFFD, the bytes EF BF BD. A sequence cut short, E2 82,
    // counts as one piece, but the surrogate ED A0 80 gives three and the overlong C0 AF gives
    // two. The expected "a...b" is split into two literals because the hex escape would otherwise
    // take in the b as another digit.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {Text("plain"), "plain"},
        {Text("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"),
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {{'a', 0xFF, 'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {{0xE2, 0x82}, "\xEF\xBF\xBD"},
        {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {{0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Utf8Text(bytes), text);
    }
}

// ---- keys ----

TEST(EcKeys, PublicPointsMustBeP256Points) {
    // A span without data is reported as a null argument naming the parameter. Data that is
    // present but is no valid point raises CryptographicException instead, as the checks further
    // down expect.
    try {
        (void)ECKeyHelper::GetPublicKey(std::span<const std::uint8_t>());
        FAIL() << "a null key was accepted";
    } catch (const plat::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "data");
    }
    const auto vectors = LinkdeckPwa::Testing::WebPushVectors();
    const auto point = WebEncoder::Base64UrlDecode(vectors[0].publicKey);
    const auto key = ECKeyHelper::GetPublicKey(point);
    EXPECT_EQ(ECKeyHelper::PublicPoint(*key), point);

    auto offCurve = point;
    // Changes the lowest bit of the y coordinate. The length and the leading byte stay valid, so
    // only a check against the curve equation can reject the point.
    offCurve.back() ^= 0x01;
    EXPECT_THROW((void)ECKeyHelper::GetPublicKey(offCurve), CryptographicException);
    EXPECT_THROW((void)ECKeyHelper::GetPublicKey(Bytes(point.begin(), point.end() - 1)),
                 CryptographicException);
    EXPECT_THROW((void)ECKeyHelper::GetPublicKey(Bytes{0x00}), CryptographicException);
}

TEST(EcKeys, GeneratedKeysRoundTripThroughPkcs8) {
    const auto key = ECKeyHelper::GenerateKey();
    const auto point = ECKeyHelper::PublicPoint(*key);
    // An uncompressed P-256 point is the byte 0x04 followed by x and y of 32 bytes each: 1 + 32 +
    // 32 = 65.
    ASSERT_EQ(point.size(), 65u);
    EXPECT_EQ(point[0], 0x04);
    const auto der = ECKeyHelper::PrivateKeyPkcs8(*key);
    const auto parsed = ECKeyHelper::GetPrivateKey(der);
    // Compares the public points, which match only if the parsed key belongs to the same key pair.
    EXPECT_EQ(ECKeyHelper::PublicPoint(*parsed), point);
    EXPECT_THROW((void)ECKeyHelper::GetPrivateKey(Bytes(der.begin(), der.end() - 1)),
                 CryptographicException);
    EXPECT_THROW((void)ECKeyHelper::GetPrivateKey(Bytes{1, 2, 3}), CryptographicException);

    // Both sides of an agreement see the same 32-byte secret.
    const auto other = ECKeyHelper::GenerateKey();
    // Each side combines its own private key with the other's public point, passed through the
    // byte encoding as it would be between two machines.
    const auto ours = ECKeyHelper::SharedSecret(
        *key, *ECKeyHelper::GetPublicKey(ECKeyHelper::PublicPoint(*other)));
    const auto theirs = ECKeyHelper::SharedSecret(*other, *ECKeyHelper::GetPublicKey(point));
    EXPECT_EQ(ours.size(), 32u);
    EXPECT_EQ(ours, theirs);
}

// ---- Base64url ----

TEST(WebEncoderBase64Url, Rfc4648VectorsBothWays) {
    // The lengths 0 to 6 cover each remainder modulo 3. The encoder leaves the padding off, so "f"
    // gives "Zg" and not "Zg==", and the decoder has to work out what is absent.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(WebEncoder::Base64UrlEncode(Text(plain)), encoded);
        EXPECT_EQ(WebEncoder::Base64UrlDecode(encoded), Text(plain));
    }
    // Covers the two characters that differ from plain Base64. FB FF splits into the six-bit
    // groups 62, 63 and 60, written as "-", "_" and "8".
    EXPECT_EQ(WebEncoder::Base64UrlEncode(Bytes{0xFB, 0xFF}), "-_8");
    EXPECT_EQ(WebEncoder::Base64UrlDecode("-_8"), (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(WebEncoder::Base64UrlDecode("Zg=="), Text("f")) << "padding already there stays";
}

TEST(WebEncoderBase64Url, BadTextIsAFormatError) {
    try {
        (void)WebEncoder::Base64UrlDecode("Zm9vY");
        FAIL() << "a length of 1 modulo 4 was accepted";
    } catch (const plat::FormatException& error) {
        EXPECT_STREQ(error.what(), "Illegal base64url string!");
    }
    // A character outside the alphabet, a blank inside the text, and a padding sign before the
    // end.
    for (const char* bad : {"Zm9v!", "Zm 9v", "Z=9v"}) {
        EXPECT_THROW((void)WebEncoder::Base64UrlDecode(bad), plat::FormatException) << bad;
    }
}

// ---- header parameters ----

TEST(EncodingHeaders, FirstParameterOfANameInAnyEntry) {
    struct Case {
        std::string header;
        std::string name;
        std::optional<std::string> value;
    };
    // Commas separate entries and semicolons separate the parameters within one, except inside
    // quotes, where "S;S,S" stays whole. Names match in either case and only as a whole, so dhx is
    // not dh. A backslash in a quoted value keeps the next character, blanks around the equals
    // sign are skipped, and the first match wins when a name appears twice.
    const std::vector<Case> cases = {
        {"dh=AAA", "dh", "AAA"},
        {"dh=AAA;p256ecdsa=BBB", "dh", "AAA"},
        {"p256ecdsa=BBB;dh=AAA", "dh", "AAA"},
        {"keyid=p256dh;dh=AAA", "dh", "AAA"},
        {"dh=\"AAA\"", "dh", "AAA"},
        {"DH = \"A\\\"A\" ; p256ecdsa=B", "dh", "A\"A"},
        {"keyid=a;p256ecdsa=B, keyid=b;dh=CCC", "dh", "CCC"},
        {"dh=first, dh=second", "dh", "first"},
        {"salt=SSS;rs=24", "salt", "SSS"},
        {"rs=24;salt=\"S;S,S\"", "salt", "S;S,S"},
        {",, ;salt=X", "salt", "X"},
        {"p256ecdsa=BBB", "dh", std::nullopt},
        {"", "dh", std::nullopt},
        {"dhx=AAA", "dh", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodingHeaderParameters::Find(c.header, c.name), c.value) << c.header;
    }
    // A quote that is never closed is an error, and so is text straight after the closing quote.
    // Neither is treated as an absent parameter.
    EXPECT_THROW((void)EncodingHeaderParameters::Find("dh=\"AAA", "dh"), plat::FormatException);
    EXPECT_THROW((void)EncodingHeaderParameters::Find("dh=\"AAA\"x", "dh"), plat::FormatException);
    try {
        (void)EncodingHeaderParameters::Require("p256ecdsa=SECRET", "dh", "Crypto-Key");
        FAIL();
    } catch (const plat::FormatException& error) {
        // The message must not repeat the header's contents, since header values can carry key
        // material and error texts tend to end up in logs.
        EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos);
    }
}

// ---- whole messages ----

TEST(DecryptorMessages, PublishedVectorsDecrypt) {
    for (const auto& v : LinkdeckPwa::Testing::WebPushVectors()) {
        // The private and public keys are passed as decoded bytes, while the content, both headers
        // and the auth value go in as text.
        EXPECT_EQ(Decryptor::Decrypt(v.content, v.cryptoKey, "aesgcm", v.encryption,
                                     WebEncoder::Base64UrlDecode(v.privateKey),
                                     WebEncoder::Base64UrlDecode(v.publicKey), v.auth),
                  v.plaintext)
            << v.name;
    }
}

TEST(DecryptorMessages, AnyChangedInputFails) {
    const auto v = LinkdeckPwa::Testing::WebPushVectors()[0];
    const auto priv = WebEncoder::Base64UrlDecode(v.privateKey);
    const auto pub = WebEncoder::Base64UrlDecode(v.publicKey);
    // An encoding other than aesgcm is refused even though the other inputs belong together.
    EXPECT_THROW((void)Decryptor::Decrypt(v.content, v.cryptoKey, "aes128gcm", v.encryption, priv,
                                          pub, v.auth),
                 CryptographicException);
    // The salt is well formed but not the message's own, so another key is derived and the tag
    // does not match. The changed auth value in the next check fails in the same way.
    EXPECT_THROW((void)Decryptor::Decrypt(v.content, v.cryptoKey, "aesgcm",
                                          "salt=AAAAAAAAAAAAAAAAAAAAAA", priv, pub, v.auth),
                 CryptographicException);
    EXPECT_THROW((void)Decryptor::Decrypt(v.content, v.cryptoKey, "aesgcm", v.encryption, priv, pub,
                                          "AAAAAAAAAAAAAAAAAAAAAA"),
                 CryptographicException);
    // Without a dh parameter there is no sender key, and the header reader's FormatException comes
    // through unchanged.
    EXPECT_THROW((void)Decryptor::Decrypt(v.content, "p256ecdsa=x", "aesgcm", v.encryption, priv,
                                          pub, v.auth),
                 plat::FormatException);
}

}  // namespace
