/*
 * Checks that the pass-through cipher hands text and bytes back unchanged in both directions, and
 * that the hash helper gives SHA-512 in base64.
 */
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "Common/Cipher/HashUtils.h"
#include "Common/Cipher/PassthroughCipher.h"

namespace Brindlewave::Cipher {
namespace {

using Testing::Await;

TEST(PassthroughCipherTest, ReturnsItsInputAsIs) {
    PassthroughCipher cipher;
    // The list holds C strings; naming std::string as the loop type selects the text overloads.
    // The last entry shows that Decrypt doesn't try to decode base64.
    for (const std::string text : {"", "plain text", "not base64 at all!"}) {
        EXPECT_EQ(Await(cipher.Encrypt(text)), text);
        EXPECT_EQ(Await(cipher.Decrypt(text)), text);
    }
    for (const Bytes& bytes : {Bytes{}, Bytes{0, 1, 255}}) {
        EXPECT_EQ(Await(cipher.Encrypt(bytes)), bytes);
        EXPECT_EQ(Await(cipher.Decrypt(bytes)), bytes);
    }
}

TEST(HashUtilsTest, Sha512InBase64) {
    struct Vector {
        std::string text;
        const char* hash;
    };
    // FIPS 180-4 examples, and text outside ASCII hashed as its UTF-8 bytes.
    const Vector vectors[] = {
        {"",
         "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/"
         "SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg=="},
        {"abc",
         "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/"
         "uu9RU1EI2Q86A4qmslPpUyknw=="},
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.text);
        EXPECT_EQ(HashUtils::Hash(vector.text), vector.hash);
    }
    const auto non_ascii = HashUtils::Hash("\xC3\xA9t\xC3\xA9");
    // A SHA-512 digest has 64 bytes; base64 turns each started group of 3 into 4 characters, so 22
    // groups give 88.
    EXPECT_EQ(non_ascii.size(), 88u);
    // Accented letters must not be reduced to plain ones before hashing.
    EXPECT_NE(non_ascii, HashUtils::Hash("ete"));
}

}  // namespace
}  // namespace Brindlewave::Cipher
