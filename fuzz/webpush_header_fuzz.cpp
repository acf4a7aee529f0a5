// The "Crypto-Key", "Content-Encoding" and "Encryption" texts of a push, cut at NULs, each
// searched for every parameter the decryption looks up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "LinkdeckPwa/AlternatePushChannel/EncodingHeaderParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using AlternatePushChannel::Library::EncodingHeaderParameters;
    constexpr std::array<std::string_view, 5> kNames = {"dh", "salt", "p256ecdsa", "keyid", "rs"};
    for (const auto header : Fuzz::SplitAtNul(Fuzz::AsText(Fuzz::ByteSpan(data, size)), 3)) {
        for (const auto name : kNames) {
            try {
                (void)EncodingHeaderParameters::Find(header, name);
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}
