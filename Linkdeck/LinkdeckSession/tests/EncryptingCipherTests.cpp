/*
 * Checks that the cipher turns text into Base64 over protected bytes, restores text and raw bytes
 * unchanged, and rejects input it did not seal. The fixture installs an in-memory data protection
 * as the process default, and the tests then reach the same object directly to look beneath the
 * cipher.
 */
#include "LinkdeckSession/Cipher/EncryptingCipher.h"

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "plat/security/Base64.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckSession::Cipher {
namespace {

using Testing::Await;

class EncryptingCipherTest : public ::testing::Test {
protected:
    // Declaration order matters: the protection must exist before scope_ installs it, and the
    // scope must be in place before cipher_ is constructed.
    std::shared_ptr<plat::security::InMemoryDataProtection> user_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
    plat::security::ScopedDefaultDataProtection scope_{user_};
    EncryptingCipher cipher_;
};

TEST_F(EncryptingCipherTest, TextRoundTripsAsBase64OfTheProtectedBytes) {
    for (const std::string text : {"", "{\"a\":\"b\"}", "\xE4\xB8\x96\xE7\x95\x8C"}) {
        SCOPED_TRACE(text);
        const auto sealed = Await(cipher_.Encrypt(text));
        const auto blob = plat::security::Base64::Decode(sealed);
        // Unwrapping by hand pins the stored layout, which a round trip through the cipher alone
        // would not.
        EXPECT_EQ(Await(user_->UnprotectAsync(blob)), Bytes(text.begin(), text.end()));
        EXPECT_EQ(Await(cipher_.Decrypt(sealed)), text);
    }
}

TEST_F(EncryptingCipherTest, BytesRoundTrip) {
    // Includes a zero byte and values above 127, which would suffer if the data were handled as C
    // strings or plain text.
    const Bytes data{0, 10, 200, 255};
    EXPECT_EQ(Await(cipher_.Decrypt(Await(cipher_.Encrypt(data)))), data);
}

TEST_F(EncryptingCipherTest, ForeignOrNonBase64InputFails) {
    // Two distinct failures: text that is not Base64 is a format error, whereas valid Base64
    // sealed by another protection object decodes and then fails to unprotect.
    EXPECT_THROW((void)Await(cipher_.Decrypt(std::string("not base64"))), plat::FormatException);
    EncryptingCipher other(Brindlewave::Encryption::Encryption(
        std::make_shared<plat::security::InMemoryDataProtection>()));
    const auto theirs = Await(other.Encrypt(std::string("theirs")));
    EXPECT_THROW((void)Await(cipher_.Decrypt(theirs)), plat::PlatformException);
}

}  // namespace
}  // namespace LinkdeckSession::Cipher
