#include "Common/LocalSettings/SettingConversion.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "plat/DateTime.h"
#include "plat/Exception.h"

namespace Brindlewave::LocalSettings::detail {
namespace {

using plat::appmodel::PropertyKind;
using plat::appmodel::PropertyValue;

[[noreturn]] void ThrowInvalidCast(const PropertyValue& value, std::string_view target) {
    throw plat::InvalidCastException("A setting of kind " +
                                     std::string(plat::appmodel::KindName(value.Kind())) +
                                     " cannot be read as " + std::string(target) + ".");
}

[[noreturn]] void ThrowOverflow(std::string_view target) {
    throw plat::OverflowException("The setting is out of range for " + std::string(target) + ".");
}

[[nodiscard]] std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

[[nodiscard]] bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A leading '+' is accepted, as the base library's parsers do.
[[nodiscard]] std::string_view WithoutPlus(std::string_view text) {
    return (text.size() > 1 && text.front() == '+' && text[1] != '-') ? text.substr(1) : text;
}

template <typename Int>
[[nodiscard]] Int ParseInteger(std::string_view raw, std::string_view target) {
    const auto text = WithoutPlus(Trimmed(raw));
    Int parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
        ThrowOverflow(target);
    }
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        // A well-formed negative number for an unsigned target is out of range, not malformed.
        if constexpr (std::is_unsigned_v<Int>) {
            std::int64_t negative{};
            const auto [signed_end, signed_error] =
                std::from_chars(text.data(), text.data() + text.size(), negative);
            if ((signed_error == std::errc() || signed_error == std::errc::result_out_of_range) &&
                signed_end == text.data() + text.size() && !text.empty() && text.front() == '-') {
                ThrowOverflow(target);
            }
        }
        throw plat::FormatException("The text '" + std::string(raw) + "' is not " +
                                    std::string(target) + ".");
    }
    return parsed;
}

[[nodiscard]] double ParseDouble(std::string_view raw) {
    const auto text = WithoutPlus(Trimmed(raw));
    if (text == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    double parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    const bool whole = end == text.data() + text.size() && !text.empty();
    if (error == std::errc::result_out_of_range && whole) {
        ThrowOverflow("Double");
    }
    // from_chars also reads "inf" and "nan" spellings, which the base library does not.
    if (error != std::errc() || !whole || std::isnan(parsed) || std::isinf(parsed)) {
        throw plat::FormatException("The text '" + std::string(raw) + "' is not a number.");
    }
    return parsed;
}

// The integer a double rounds to (half to even), or OverflowException.
template <typename Int>
[[nodiscard]] Int RoundToInteger(double value, std::string_view target) {
    const double rounded = std::nearbyint(value);  // the default rounding is half to even
    // Bounds as exact doubles: [min, max + 1).
    constexpr double lower = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double upper_exclusive =
        static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (!(rounded >= lower && rounded < upper_exclusive)) {
        ThrowOverflow(target);
    }
    return static_cast<Int>(rounded);
}

template <typename Int>
[[nodiscard]] Int ToInteger(const PropertyValue& value, std::string_view target) {
    const auto narrow = [target](auto number) -> Int {
        if (!std::in_range<Int>(number)) {
            ThrowOverflow(target);
        }
        return static_cast<Int>(number);
    };
    switch (value.Kind()) {
        case PropertyKind::Text:
            return ParseInteger<Int>(*value.TryGet<std::string>(), target);
        case PropertyKind::Bool:
            return *value.TryGet<bool>() ? 1 : 0;
        case PropertyKind::Int32:
            return narrow(*value.TryGet<std::int32_t>());
        case PropertyKind::Int64:
            return narrow(*value.TryGet<std::int64_t>());
        case PropertyKind::UInt32:
            return narrow(*value.TryGet<std::uint32_t>());
        case PropertyKind::UInt64:
            return narrow(*value.TryGet<std::uint64_t>());
        case PropertyKind::Double:
            return RoundToInteger<Int>(*value.TryGet<double>(), target);
        case PropertyKind::DateTime:
            break;
    }
    ThrowInvalidCast(value, target);
}

[[nodiscard]] std::string DoubleText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    for (auto& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

}  // namespace

std::string ToText(const PropertyValue& value) {
    switch (value.Kind()) {
        case PropertyKind::Text:
            return *value.TryGet<std::string>();
        case PropertyKind::Bool:
            return *value.TryGet<bool>() ? "True" : "False";
        case PropertyKind::Int32:
            return std::to_string(*value.TryGet<std::int32_t>());
        case PropertyKind::Int64:
            return std::to_string(*value.TryGet<std::int64_t>());
        case PropertyKind::UInt32:
            return std::to_string(*value.TryGet<std::uint32_t>());
        case PropertyKind::UInt64:
            return std::to_string(*value.TryGet<std::uint64_t>());
        case PropertyKind::Double:
            return DoubleText(*value.TryGet<double>());
        case PropertyKind::DateTime:
            return plat::DateTime::ToIso8601Utc(*value.TryGet<PropertyValue::DateTime>());
    }
    ThrowInvalidCast(value, "String");
}

bool ToBool(const PropertyValue& value) {
    switch (value.Kind()) {
        case PropertyKind::Text: {
            const auto text = Trimmed(*value.TryGet<std::string>());
            if (EqualsIgnoringCase(text, "true")) {
                return true;
            }
            if (EqualsIgnoringCase(text, "false")) {
                return false;
            }
            throw plat::FormatException("The text '" + *value.TryGet<std::string>() +
                                        "' is not True or False.");
        }
        case PropertyKind::Bool:
            return *value.TryGet<bool>();
        case PropertyKind::Int32:
            return *value.TryGet<std::int32_t>() != 0;
        case PropertyKind::Int64:
            return *value.TryGet<std::int64_t>() != 0;
        case PropertyKind::UInt32:
            return *value.TryGet<std::uint32_t>() != 0;
        case PropertyKind::UInt64:
            return *value.TryGet<std::uint64_t>() != 0;
        case PropertyKind::Double:
            return *value.TryGet<double>() != 0.0;
        case PropertyKind::DateTime:
            break;
    }
    ThrowInvalidCast(value, "Boolean");
}

std::int32_t ToInt32(const PropertyValue& value) {
    return ToInteger<std::int32_t>(value, "Int32");
}
std::int64_t ToInt64(const PropertyValue& value) {
    return ToInteger<std::int64_t>(value, "Int64");
}
std::uint32_t ToUInt32(const PropertyValue& value) {
    return ToInteger<std::uint32_t>(value, "UInt32");
}
std::uint64_t ToUInt64(const PropertyValue& value) {
    return ToInteger<std::uint64_t>(value, "UInt64");
}

double ToDouble(const PropertyValue& value) {
    switch (value.Kind()) {
        case PropertyKind::Text:
            return ParseDouble(*value.TryGet<std::string>());
        case PropertyKind::Bool:
            return *value.TryGet<bool>() ? 1.0 : 0.0;
        case PropertyKind::Int32:
            return *value.TryGet<std::int32_t>();
        case PropertyKind::Int64:
            return static_cast<double>(*value.TryGet<std::int64_t>());
        case PropertyKind::UInt32:
            return *value.TryGet<std::uint32_t>();
        case PropertyKind::UInt64:
            return static_cast<double>(*value.TryGet<std::uint64_t>());
        case PropertyKind::Double:
            return *value.TryGet<double>();
        case PropertyKind::DateTime:
            break;
    }
    ThrowInvalidCast(value, "Double");
}

PropertyValue::DateTime ToDateTime(const PropertyValue& value) {
    if (const auto* instant = value.TryGet<PropertyValue::DateTime>()) {
        return *instant;
    }
    if (const auto* text = value.TryGet<std::string>()) {
        return plat::DateTime::ParseIso8601Utc(Trimmed(*text));
    }
    ThrowInvalidCast(value, "DateTime");
}

}  // namespace Brindlewave::LocalSettings::detail
