/*
 * Builds and takes apart a self-describing AES-GCM blob. Seal writes the header, passes it to the
 * cipher as associated data and appends nonce, ciphertext and tag; Open checks the same layout
 * from the front before it decrypts. Open reports each refusal through BadData, so a caller cannot
 * tell a malformed blob from one sealed under another key.
 */
#include "ProtectedBlob.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <string>

#include "plat/Exception.h"
#include "plat/security/AesGcm.h"

namespace plat::security::ProtectedBlob {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'L', 'K', 'D', 'P'};
constexpr std::uint8_t kVersion = 1;
// Magic, version and the two length bytes: 4 + 1 + 2 = 7.
constexpr std::size_t kFixedHeaderSize = kMagic.size() + 1 + 2;

[[noreturn]] void BadData() {
    throw PlatformException(kBadData, "The data is invalid.");
}

}  // namespace

void RequireSupported(std::string_view descriptor) {
    if (descriptor != kLocalUserDescriptor) {
        throw NotSupportedException("Only the protection descriptor \"" +
                                    std::string(kLocalUserDescriptor) + "\" is supported.");
    }
}

Bytes Seal(const SecretKey& key, std::string_view descriptor, std::span<const std::uint8_t> data) {
    RequireSupported(descriptor);
    std::array<std::uint8_t, AesGcm::kNonceSize> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        throw PlatformException(HResults::Fail, "The random generator gave no nonce.");
    }
    Bytes blob(kMagic.begin(), kMagic.end());
    blob.push_back(kVersion);
    // High byte first: the 10 characters of "LOCAL=user" give 00 0A.
    blob.push_back(static_cast<std::uint8_t>(descriptor.size() >> 8));
    blob.push_back(static_cast<std::uint8_t>(descriptor.size() & 0xFF));
    blob.insert(blob.end(), descriptor.begin(), descriptor.end());
    const std::size_t header_size = blob.size();
    // The span points into blob, so sealing has to finish before the reserve and inserts below,
    // which may move the buffer.
    auto sealed = AesGcm::Seal(key.Bytes(), nonce, std::span(blob.data(), header_size), data);
    blob.reserve(header_size + nonce.size() + sealed.ciphertext.size() + sealed.tag.size());
    blob.insert(blob.end(), nonce.begin(), nonce.end());
    blob.insert(blob.end(), sealed.ciphertext.begin(), sealed.ciphertext.end());
    blob.insert(blob.end(), sealed.tag.begin(), sealed.tag.end());
    return blob;
}

Bytes Open(const SecretKey& key, std::span<const std::uint8_t> blob) {
    // The size test comes first, because the comparisons after it read the first five bytes and
    // the length is read from the next two.
    if (blob.size() < kFixedHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), blob.begin()) ||
        blob[kMagic.size()] != kVersion) {
        BadData();
    }
    const std::size_t descriptor_size =
        (static_cast<std::size_t>(blob[kMagic.size() + 1]) << 8) | blob[kMagic.size() + 2];
    const std::size_t header_size = kFixedHeaderSize + descriptor_size;
    // With a 10-byte descriptor the least size is 17 + 12 + 16 = 45 bytes, which is an empty
    // plaintext. This check keeps the subspans below in range and body.size() - kTagSize from
    // wrapping.
    if (blob.size() < header_size + AesGcm::kNonceSize + AesGcm::kTagSize) {
        BadData();
    }
    const std::string_view descriptor(reinterpret_cast<const char*>(blob.data()) + kFixedHeaderSize,
                                      descriptor_size);
    if (descriptor != kLocalUserDescriptor) {
        BadData();
    }
    const auto nonce = blob.subspan(header_size).first<AesGcm::kNonceSize>();
    const auto body = blob.subspan(header_size + AesGcm::kNonceSize);
    const auto ciphertext = body.first(body.size() - AesGcm::kTagSize);
    const auto tag = body.last<AesGcm::kTagSize>();
    auto clear = AesGcm::Open(key.Bytes(), nonce, blob.first(header_size), ciphertext, tag);
    if (!clear) {
        BadData();
    }
    return std::move(*clear);
}

}  // namespace plat::security::ProtectedBlob
