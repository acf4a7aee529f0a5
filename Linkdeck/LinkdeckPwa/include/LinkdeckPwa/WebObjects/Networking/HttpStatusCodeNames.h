#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace LinkdeckPwa::WebObjects::Networking {

// The member name of the platform's HTTP status-code enumeration ("Ok", "NotFound"), or none
// for a code it has no member for.
[[nodiscard]] std::optional<std::string_view> HttpStatusCodeName(int code) noexcept;
// The member name, or the code's decimal digits.
[[nodiscard]] std::string HttpStatusText(int code);

}  // namespace LinkdeckPwa::WebObjects::Networking
