#pragma once

// How a stored setting reads as the type a caller asks for:
// - the stored kind itself: unchanged;
// - number to number: range-checked (plat::OverflowException); a double to an integer is
//   rounded half to even first;
// - anything to text: integers in decimal, doubles in their shortest round-trip form ("NaN",
//   "Infinity", "-Infinity"), "True"/"False", a date-time as "yyyy-MM-ddTHH:mm:ssZ";
// - text to a number, bool or date-time: surrounding white space ignored, a bool's case
//   ignored, a date-time in the form above; any other text plat::FormatException, a number
//   out of range plat::OverflowException;
// - bool to number 1 or 0, number to bool true when non-zero;
// - date-time to or from any other kind but text: plat::InvalidCastException.

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "plat/appmodel/PropertyValue.h"

namespace Brindlewave::LocalSettings {

namespace detail {
[[nodiscard]] std::string ToText(const plat::appmodel::PropertyValue& value);
[[nodiscard]] bool ToBool(const plat::appmodel::PropertyValue& value);
[[nodiscard]] std::int32_t ToInt32(const plat::appmodel::PropertyValue& value);
[[nodiscard]] std::int64_t ToInt64(const plat::appmodel::PropertyValue& value);
[[nodiscard]] std::uint32_t ToUInt32(const plat::appmodel::PropertyValue& value);
[[nodiscard]] std::uint64_t ToUInt64(const plat::appmodel::PropertyValue& value);
[[nodiscard]] double ToDouble(const plat::appmodel::PropertyValue& value);
[[nodiscard]] plat::appmodel::PropertyValue::DateTime ToDateTime(
    const plat::appmodel::PropertyValue& value);
}  // namespace detail

// T is std::string, bool, std::int32_t, std::int64_t, std::uint32_t, std::uint64_t, double or
// plat::appmodel::PropertyValue::DateTime.
template <typename T>
[[nodiscard]] T ConvertSetting(const plat::appmodel::PropertyValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return detail::ToText(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return detail::ToBool(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return detail::ToInt32(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return detail::ToInt64(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return detail::ToUInt32(value);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return detail::ToUInt64(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return detail::ToDouble(value);
    } else {
        static_assert(std::is_same_v<T, plat::appmodel::PropertyValue::DateTime>,
                      "a setting reads as text, bool, a 32- or 64-bit integer, double or a "
                      "date-time");
        return detail::ToDateTime(value);
    }
}

}  // namespace Brindlewave::LocalSettings
