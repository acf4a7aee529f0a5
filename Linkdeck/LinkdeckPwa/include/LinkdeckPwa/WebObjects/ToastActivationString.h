#pragma once

// The string a toast carries back when it is clicked:
// "activationType={A}&toastType={T}&data={D}", the two types by member name (a value without
// a member as its decimal digits) and the data percent-encoded byte by byte outside the URI
// unreserved set. The keys and their order are fixed: the activation routing parses them back.

#include <optional>
#include <string>
#include <string_view>

#include "LinkdeckPwa/WebObjects/IToastCreator.h"

namespace LinkdeckPwa::WebObjects {

inline constexpr std::string_view kArgActivationType = "activationType";
inline constexpr std::string_view kArgToastType = "toastType";
inline constexpr std::string_view kArgData = "data";

[[nodiscard]] std::string ToString(ToastType type);
[[nodiscard]] std::string ToString(ActivationType type);
// Every UTF-8 byte outside A-Z a-z 0-9 - _ . ~ as "%" and two upper-case hex digits.
[[nodiscard]] std::string PercentEncodeData(std::string_view text);
// Null data is written as "".
[[nodiscard]] std::string BuildToastActivationString(ActivationType activationType,
                                                     ToastType toastType,
                                                     const std::optional<std::string>& data);

}  // namespace LinkdeckPwa::WebObjects
