// A whole encrypted push for one fixed receiver: the payload, "Crypto-Key",
// "Content-Encoding" and "Encryption" texts, cut at NULs, through the decryption.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "LinkdeckPwa/AlternatePushChannel/Decryptor.h"
#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"

namespace {

using AlternatePushChannel::Library::Decryptor;
using AlternatePushChannel::Library::WebEncoder;

// A published test receiver: its PKCS#8 key, public point and auth secret.
constexpr const char* kPrivateKey =
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9FWl15_QUQAWDaD3k3l50ZBZQJ4au27F1V4F0uLSD_"
    "OhRANCAAQhJAY8y_GdwvqItkO6BObdjafqe6LIxi4Pd6lD9ML6kU9tRBFsn9HEA0HGpEDKs-IUCmDkN4pdpzWXLeB4AFEF";
constexpr const char* kPublicKey =
    "BCEkBjzL8Z3C-oi2Q7oE5t2Np-p7osjGLg93qUP0wvqRT21EEWyf0cQDQcakQMqz4hQKYOQ3il2nNZct4HgAUQU";
constexpr const char* kAuth = "R29vIGdvbyBnJyBqb29iIQ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto privateKey = WebEncoder::Base64UrlDecode(kPrivateKey);
    static const auto publicKey = WebEncoder::Base64UrlDecode(kPublicKey);
    const auto fields = Fuzz::SplitAtNul(Fuzz::AsText(Fuzz::ByteSpan(data, size)), 4);
    try {
        (void)Decryptor::Decrypt(fields[0], fields[1], fields[2], fields[3], privateKey, publicKey,
                                 kAuth);
    } catch (const std::exception&) {
    }
    return 0;
}
