#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"

#include <algorithm>

#include "plat/Exception.h"
#include "plat/security/Base64.h"

namespace AlternatePushChannel::Library {

std::vector<std::uint8_t> WebEncoder::Base64UrlDecode(std::string_view val) {
    std::string standard(val);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    switch (standard.size() % 4) {
        case 0:
            break;
        case 2:
            standard += "==";
            break;
        case 3:
            standard += "=";
            break;
        default:
            throw plat::FormatException("Illegal base64url string!");
    }
    return plat::security::Base64::Decode(standard);
}

std::string WebEncoder::Base64UrlEncode(std::span<const std::uint8_t> val) {
    auto text = plat::security::Base64::Encode(val);
    if (const auto padding = text.find('='); padding != std::string::npos) {
        text.resize(padding);
    }
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

}  // namespace AlternatePushChannel::Library
