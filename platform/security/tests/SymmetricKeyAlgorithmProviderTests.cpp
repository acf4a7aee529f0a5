/*
 * Checks which algorithm names the provider opens and which key, data, nonce and tag sizes it
 * refuses. The buffers are zero-filled, so the tests pin sizes and error types and leave the
 * decrypted bytes unchecked.
 */
#include <gtest/gtest.h>

#include "plat/Exception.h"
#include "plat/security/SymmetricKeyAlgorithmProvider.h"

namespace plat::security {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SymmetricKeyAlgorithmProvider, NamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* canonical;
        bool authenticated;
    };
    for (const auto& [name, canonical, authenticated] :
         std::vector<Case>{{"AES_CBC", "AES_CBC", false},
                           {"aes_cbc_pkcs7", "AES_CBC_PKCS7", false},
                           {"Aes_Ecb", "AES_ECB", false},
                           {"AES_ECB_PKCS7", "AES_ECB_PKCS7", false},
                           {"aes_gcm", "AES_GCM", true}}) {
        const auto provider = SymmetricKeyAlgorithmProvider::OpenAlgorithm(name);
        EXPECT_EQ(provider.AlgorithmName(), canonical);
        EXPECT_EQ(provider.IsAuthenticated(), authenticated) << name;
    }
    // Names must match whole: the trailing space in "AES_GCM " is not trimmed away, and an empty
    // name is refused like an unsupported mode.
    for (const auto* name : {"", "AES_CTR", "AES_GCM ", "RC4", "AES_CCM"}) {
        EXPECT_THROW((void)SymmetricKeyAlgorithmProvider::OpenAlgorithm(name), ArgumentException)
            << name;
    }
}

TEST(SymmetricKeyAlgorithmProvider, SizesAreArgumentErrors) {
    const auto cbc = SymmetricKeyAlgorithmProvider::OpenAlgorithm("AES_CBC");
    const auto ecb = SymmetricKeyAlgorithmProvider::OpenAlgorithm("AES_ECB");
    const auto gcm = SymmetricKeyAlgorithmProvider::OpenAlgorithm("AES_GCM");
    // 15 and 17 sit on either side of the smallest key size, and 33 is one past the largest.
    for (const std::size_t size : {0, 8, 15, 17, 33, 64}) {
        EXPECT_THROW((void)cbc.CreateSymmetricKey(Bytes(size)), ArgumentException) << size;
    }
    for (const std::size_t size : {16, 24, 32}) {
        // KeySize counts bits: a 16-byte key reports 128.
        EXPECT_EQ(cbc.CreateSymmetricKey(Bytes(size))->KeySize(), size * 8);
    }
    // A key made by the CBC provider also serves the ECB and GCM providers below, so a key is not
    // tied to the mode that made it.
    const auto key = cbc.CreateSymmetricKey(Bytes(16));
    const Bytes block(16);
    EXPECT_THROW((void)cbc.Decrypt(*key, block, Bytes(8)), ArgumentException);
    EXPECT_THROW((void)cbc.Decrypt(*key, Bytes(15), Bytes(16)), ArgumentException);
    // ECB takes no IV, so even one of block size is refused; with none, 16 bytes in give 16 bytes
    // out.
    EXPECT_THROW((void)ecb.Decrypt(*key, block, Bytes(16)), ArgumentException);
    EXPECT_EQ(ecb.Decrypt(*key, block, {}).size(), 16u);
    // GCM needs its tag, so plain Decrypt is refused although the 12-byte nonce is right.
    EXPECT_THROW((void)gcm.Decrypt(*key, block, Bytes(12)), ArgumentException);
    EXPECT_THROW((void)gcm.DecryptAndAuthenticate(*key, block, Bytes(16), Bytes(16)),
                 ArgumentException);
    EXPECT_THROW((void)gcm.DecryptAndAuthenticate(*key, block, Bytes(12), Bytes(8)),
                 ArgumentException);
    // These nonce and tag sizes are the ones GCM takes below, so the refusal comes from CBC having
    // no authentication.
    EXPECT_THROW((void)cbc.DecryptAndAuthenticate(*key, block, Bytes(12), Bytes(16)),
                 ArgumentException);
    // A zero tag on random data: a platform error, and no bytes.
    EXPECT_THROW((void)gcm.DecryptAndAuthenticate(*key, block, Bytes(12), Bytes(16)),
                 PlatformException);
}

}  // namespace
}  // namespace plat::security
