#include "LinkdeckPwa/WebObjects/ToastActivationString.h"

#include <array>
#include <cstdint>

namespace LinkdeckPwa::WebObjects {
namespace {

constexpr std::array<std::string_view, 8> kToastTypeNames = {
    "Share", "Sms", "App", "Error", "Collection", "RejectWithSms", "Welcome", "IncomingCall"};
constexpr std::array<std::string_view, 4> kActivationTypeNames = {"Activate", "Reply", "Dismiss",
                                                                  "Mute"};

template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, std::int32_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) {
        return std::string(names[static_cast<std::size_t>(value)]);
    }
    return std::to_string(value);
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string ToString(ToastType type) {
    return NameOf(kToastTypeNames, static_cast<std::int32_t>(type));
}

std::string ToString(ActivationType type) {
    return NameOf(kActivationTypeNames, static_cast<std::int32_t>(type));
}

std::string PercentEncodeData(std::string_view text) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (IsUnreserved(byte)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4U]);
            encoded.push_back(kHex[byte & 0x0FU]);
        }
    }
    return encoded;
}

std::string BuildToastActivationString(ActivationType activationType, ToastType toastType,
                                       const std::optional<std::string>& data) {
    std::string result;
    result.append(kArgActivationType).append("=").append(ToString(activationType));
    result.append("&").append(kArgToastType).append("=").append(ToString(toastType));
    result.append("&").append(kArgData).append("=").append(PercentEncodeData(data.value_or("")));
    return result;
}

}  // namespace LinkdeckPwa::WebObjects
