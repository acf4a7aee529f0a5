/*
 * Checks how keys are stored in an encrypted file and used for decryption. KeyStore holds entries
 * in memory and writes them out on each change, KeyPersister puts stricter rules on top of it, and
 * Decryptor looks its key up in the store by name. Stores in a test share one file and one
 * protection object, so opening a second store shows what really reached the disk. A change
 * returns a pending result, and Get waits until the write has finished.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "LinkdeckPwa/WebObjects/Crypto/CryptoProvider.h"
#include "LinkdeckPwa/WebObjects/Crypto/Decryptor.h"
#include "LinkdeckPwa/WebObjects/Crypto/KeyPersister.h"
#include "Support/TempFolder.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa::WebObjects::Crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode so that contents can be compared byte for byte. A file that cannot be
// opened gives an empty string.
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Turns two digits at a time into a byte, so "0aff" gives 10 and 255. An odd last digit is
// dropped, and writing the bound as i + 1 keeps an empty string from underflowing.
[[nodiscard]] Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

class KeyStoreTest : public ::testing::Test {
protected:
    // Every call builds a new store on the same file, and Init must run before use because it
    // supplies the encryption and loads the saved entries.
    [[nodiscard]] std::shared_ptr<KeyStore> Open() const {
        auto store = std::make_shared<KeyStore>(File());
        store->Init(encryption_);
        return store;
    }
    [[nodiscard]] std::filesystem::path File() const { return folder_.Path() / KeyStore::kFileName; }

    Testing::TempFolder folder_;
    // Kept apart from encryption_ so that a test can unprotect the file itself. It must be
    // declared first, since encryption_ is built from it.
    std::shared_ptr<plat::security::InMemoryDataProtection> protection_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
    std::shared_ptr<Brindlewave::Encryption::Encryption> encryption_ =
        std::make_shared<Brindlewave::Encryption::Encryption>(protection_);
};

TEST_F(KeyStoreTest, FileDecodesLayerByLayerToDoubleEncodedJson) {
    auto store = Open();
    store->SetKey("id1", "a2V5", "2030-01-01").Get();
    store->SetKey("id2", "b3RoZXI=", "").Get();

    // The layers come off in the reverse order of writing: Base64 text, then protected bytes, then
    // indented JSON.
    const auto blob = plat::security::Base64::Decode(ReadFile(File()));
    const auto clear = protection_->UnprotectAsync(blob).Get();
    const std::string json(clear.begin(), clear.end());
    EXPECT_NE(json.find('\n'), std::string::npos) << "written indented";
    const auto outer = nlohmann::ordered_json::parse(json);
    ASSERT_EQ(outer.size(), 2u);
    // Each entry is a string that itself contains JSON, not a nested object, so it has to be
    // parsed a second time. Existing files depend on this shape.
    ASSERT_TRUE(outer["id1"].is_string());
    const auto inner = nlohmann::json::parse(outer["id1"].get<std::string>());
    EXPECT_EQ(inner, (nlohmann::json{{"key", "a2V5"}, {"expiry", "2030-01-01"}}));

    auto reopened = Open();
    EXPECT_EQ(reopened->GetKey("id2"), "b3RoZXI=");
    EXPECT_EQ(reopened->GetKeyExpiry("id1"), "2030-01-01");
    EXPECT_EQ(reopened->GetKeyExpiry("unknown"), "");
}

TEST_F(KeyStoreTest, CorruptFileStartsEmptyAndTheNextChangeRewritesIt) {
    for (const std::string content : {"not base64 !", "QUJD", ""}) {
        SCOPED_TRACE(content);
        { std::ofstream(File(), std::ios::trunc) << content; }
        // Opening over unusable contents must not throw. It yields a store without entries, and
        // the next SetKey replaces the file, which the fresh store below confirms.
        auto store = Open();
        EXPECT_EQ(store->GetKey("k"), "");
        store->SetKey("k", "a2V5", "e").Get();
        EXPECT_EQ(Open()->GetKey("k"), "a2V5");
    }
}

TEST_F(KeyStoreTest, SecondInitKeepsAKeyStoredJustBefore) {
    auto store = Open();
    // The write is deliberately not awaited before the second Init. If Init reloaded from a file
    // that does not have the key yet, the key would vanish from memory. The Get at the end lets
    // the write finish before the folder is deleted.
    auto persisting = store->SetKey("k", "a2V5", "e");
    store->Init(encryption_);
    EXPECT_EQ(store->GetKey("k"), "a2V5");
    persisting.Get();
}

TEST_F(KeyStoreTest, PersisterRules) {
    auto store = Open();
    const auto persister = KeyPersister::Create(store);
    persister->StoreKey("empty", "", "x").Get();
    EXPECT_FALSE(persister->HasKey("empty"));
    EXPECT_EQ(persister->GetKeyExpiry("empty"), "x");
    persister->StoreKey("k", "a2V5", "e").Get();
    EXPECT_TRUE(persister->HasKey("k"));
    // A key that is already held cannot be overwritten through the persister; it has to be removed
    // first. The store's own SetKey is not the subject here.
    EXPECT_THROW(persister->StoreKey("k", "b3RoZXI=", "e").Get(), plat::InvalidOperationException);
    EXPECT_THROW((void)persister->HasKey(""), plat::ArgumentException);
    persister->RemoveKey("k").Get();
    // Removing a key that is already gone is accepted silently.
    persister->RemoveKey("k").Get();
    EXPECT_FALSE(persister->HasKey("k"));
    EXPECT_FALSE(Open()->GetKey("empty").size() > 0);
    EXPECT_EQ(Open()->GetKeyExpiry("empty"), "x");
}

TEST_F(KeyStoreTest, FailedWriteKeepsTheOldFileAndTheChangeInMemory) {
    Open()->SetKey("old", "a2V5", "").Get();
    const auto before = ReadFile(File());
    // This store gets a writer that always throws. SetKey still completes without an error, the
    // new key can be read from memory, and the file keeps the exact bytes it had before.
    auto failing = std::make_shared<KeyStore>(File(), [](int, std::string_view) {
        throw plat::IOException("disk full");
    });
    failing->Init(encryption_);
    failing->SetKey("new", "b3RoZXI=", "").Get();
    EXPECT_EQ(failing->GetKey("new"), "b3RoZXI=");
    EXPECT_EQ(ReadFile(File()), before);
}

// The vectors come from python3-cryptography (tests/data/crypto/make_vectors.py).
TEST_F(KeyStoreTest, DecryptorAgainstIndependentVectors) {
    std::ifstream in(std::string(LINKDECKPWA_TEST_DATA) + "/crypto/vectors.json");
    const auto vectors = nlohmann::json::parse(in);
    // Without this an empty vector list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(vectors.empty());
    auto store = Open();
    const auto decryptor = Decryptor::Create(store);
    for (const auto& vector : vectors) {
        const auto name = vector["name"].get<std::string>();
        SCOPED_TRACE(name);
        // The key is stored under the vector's own name, as the decryptor is given a name and
        // never the key itself.
        store->SetKey(name, vector["key"].get<std::string>(), "").Get();
        const auto iv = FromHex(vector["iv"]);
        const auto data = FromHex(vector["data"]);
        const auto tag = FromHex(vector["tag"]);
        const auto algo = vector["algo"].get<std::string>();
        EXPECT_EQ(decryptor->DecryptString(name, iv, data, tag, algo),
                  vector["plain"].get<std::string>());
        if (!tag.empty()) {
            auto wrong = tag;
            // Flipping one bit is enough: either a changed tag or changed data must make
            // authentication fail.
            wrong[0] ^= 1;
            EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, data, wrong, algo),
                         plat::PlatformException);
            auto tampered = data;
            tampered[0] ^= 1;
            EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, tampered, tag, algo),
                         plat::PlatformException);
            // Without its tag the authenticated mode would accept tampered data.
            EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, data, Bytes{}, algo),
                         plat::ArgumentException);
            EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, data, std::nullopt, algo),
                         plat::ArgumentException);
        } else {
            // For a vector without a tag, the last 16 bytes are replaced by zeros while the length
            // stays the same: 48 bytes keep their first 32. Decryption must then fail at the end
            // of the data. The data has to be at least 16 bytes long for this subtraction.
            auto truncated = data;
            truncated.resize(truncated.size() - 16);
            truncated.insert(truncated.end(), 16, 0);
            EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, truncated, tag, algo),
                         plat::PlatformException);
        }
        // The inputs are valid for this vector, so the algorithm name alone causes the rejection.
        EXPECT_THROW((void)decryptor->DecryptBinary(name, iv, data, tag, "AES_CTR"),
                     plat::ArgumentException);
    }
    // Caught by hand because the message matters too. It names the missing key even though no tag
    // was given either.
    try {
        (void)decryptor->DecryptBinary("x", {}, {}, std::nullopt, "AES_GCM");
        FAIL() << "decrypted without a key";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "key missing: x");
    }
}

TEST(CryptoProvider, FillsTheWholeBufferInPlace) {
    std::vector<std::uint8_t> buffer(64, 0);
    CryptoProvider().GetRandomValues(buffer);
    // Sixty-four random bytes are all zero with a chance of 1 in 2^512, so equality means the
    // buffer was not written.
    EXPECT_NE(buffer, std::vector<std::uint8_t>(64, 0));
    std::vector<std::uint8_t> none;
    // An empty buffer is valid input and must not throw.
    CryptoProvider().GetRandomValues(none);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Crypto
