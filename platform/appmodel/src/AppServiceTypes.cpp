#include "plat/appmodel/AppServiceTypes.h"

#include <array>
#include <string_view>

namespace plat::appmodel {
namespace {

template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, std::int32_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) {
        return std::string(names[static_cast<std::size_t>(value)]);
    }
    return std::to_string(value);
}

constexpr std::array<std::string_view, 12> kConnectionStatusNames = {
    "Success",
    "AppNotInstalled",
    "AppUnavailable",
    "AppServiceUnavailable",
    "Unknown",
    "RemoteSystemUnavailable",
    "RemoteSystemNotSupportedByApp",
    "NotAuthorized",
    "AuthenticationError",
    "NetworkNotAvailable",
    "DisabledByPolicy",
    "WebServiceUnavailable",
};

constexpr std::array<std::string_view, 11> kResponseStatusNames = {
    "Success",
    "Failure",
    "ResourceLimitsExceeded",
    "Unknown",
    "RemoteSystemUnavailable",
    "MessageSizeTooLarge",
    "AppUnavailable",
    "AuthenticationError",
    "NetworkNotAvailable",
    "DisabledByPolicy",
    "WebServiceUnavailable",
};

constexpr std::array<std::string_view, 4> kClosedStatusNames = {
    "Completed",
    "Canceled",
    "ResourceLimitsExceeded",
    "Unknown",
};

}  // namespace

std::string ToString(AppServiceConnectionStatus status) {
    return NameOf(kConnectionStatusNames, static_cast<std::int32_t>(status));
}

std::string ToString(AppServiceResponseStatus status) {
    return NameOf(kResponseStatusNames, static_cast<std::int32_t>(status));
}

std::string ToString(AppServiceClosedStatus status) {
    return NameOf(kClosedStatusNames, static_cast<std::int32_t>(status));
}

}  // namespace plat::appmodel
