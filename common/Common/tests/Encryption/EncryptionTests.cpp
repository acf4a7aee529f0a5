/*
 * Checks that text and bytes survive encryption and decryption through the default data
 * protection, and that failures come out when the returned task is awaited. An in-memory
 * protection takes the default's place, so tests can unprotect a blob themselves, count calls and
 * force a failure.
 */
#include "Common/Encryption/Encryption.h"

#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "plat/security/InMemoryDataProtection.h"

namespace Brindlewave::Encryption {
namespace {

using Testing::Await;

class EncryptionTest : public ::testing::Test {
protected:
    std::shared_ptr<plat::security::InMemoryDataProtection> user_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
    // Must come after user_, which it installs as the default. encryption_ is given no protection
    // of its own and so works through this one.
    plat::security::ScopedDefaultDataProtection scope_{user_};
    Encryption encryption_;
};

TEST_F(EncryptionTest, TextRoundTripsAsBase64) {
    // Covers empty text and UTF-8 characters of two, three and four bytes.
    for (const std::string text : {"", "ascii", "\xC3\xA9\xE4\xB8\x96 \xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(text);
        const auto sealed = Await(encryption_.Encrypt(text));
        EXPECT_EQ(sealed.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(Await(encryption_.Decrypt(sealed)), text);
    }
}

TEST_F(EncryptionTest, BytesRoundTripThroughTheDefaultProtection) {
    const Bytes data{0, 1, 2, 254, 255};
    const auto blob = Await(encryption_.Encrypt(data));
    // Unprotecting the result directly shows that the byte overload returns the protection's own
    // blob, with nothing wrapped around it.
    EXPECT_EQ(Await(user_->UnprotectAsync(blob)), data);
    EXPECT_EQ(Await(encryption_.Decrypt(blob)), data);
    EXPECT_EQ(user_->ProtectCalls(), 1u);
}

TEST_F(EncryptionTest, FailuresReachTheTask) {
    EXPECT_THROW((void)Await(encryption_.Decrypt(std::string("not base64!"))),
                 plat::FormatException);

    // A separate protection instance plays another user. Its output is well-formed base64, so
    // Decrypt gets past decoding and fails only when unprotecting.
    Encryption other_user(std::make_shared<plat::security::InMemoryDataProtection>());
    const auto foreign = Await(other_user.Encrypt(std::string("theirs")));
    try {
        (void)Await(encryption_.Decrypt(foreign));
        FAIL() << "another user's blob unprotected";
    } catch (const plat::PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), plat::security::kBadData);
    }

    // Arms a failure for the next protect call only; the Encrypt below uses it up.
    user_->FailNextProtect(plat::HResults::UnauthorizedAccess);
    EXPECT_THROW((void)Await(encryption_.Encrypt(Bytes{1})), plat::PlatformException);
}

}  // namespace
}  // namespace Brindlewave::Encryption
