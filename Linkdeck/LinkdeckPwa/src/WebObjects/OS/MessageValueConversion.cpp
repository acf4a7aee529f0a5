#include "LinkdeckPwa/WebObjects/OS/MessageValueConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>

#include <plat/Exception.h>

namespace LinkdeckPwa::WebObjects::OS {
namespace {

bool EqualsIgnoringCase(const std::string& text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

[[noreturn]] void ThrowKind(const plat::Value& value, std::string_view target) {
    throw plat::InvalidCastException("A message value of kind " + std::string(plat::KindName(value.Kind())) +
                                     " cannot become " + std::string(target) + ".");
}

template <typename Wide>
std::int32_t Narrowed(Wide wide) {
    if (std::cmp_less(wide, std::numeric_limits<std::int32_t>::min()) ||
        std::cmp_greater(wide, std::numeric_limits<std::int32_t>::max())) {
        throw plat::OverflowException("The message value does not fit a 32-bit integer.");
    }
    return static_cast<std::int32_t>(wide);
}

}  // namespace

bool ToBoolean(const plat::Value* value) {
    if (value == nullptr) {
        return false;
    }
    switch (value->Kind()) {
        case plat::ValueKind::Null: return false;
        case plat::ValueKind::Bool: return value->AsBool();
        case plat::ValueKind::Int32: return value->AsInt32() != 0;
        case plat::ValueKind::Int64: return value->AsInt64() != 0;
        case plat::ValueKind::UInt32: return value->AsUInt32() != 0;
        case plat::ValueKind::Double: return value->AsDouble() != 0.0;
        case plat::ValueKind::String: {
            const auto& text = value->AsString();
            if (EqualsIgnoringCase(text, "true")) {
                return true;
            }
            if (EqualsIgnoringCase(text, "false")) {
                return false;
            }
            throw plat::FormatException("String '" + text + "' was not recognized as a valid Boolean.");
        }
        default: ThrowKind(*value, "a boolean");
    }
}

std::int32_t ToInt32(const plat::Value* value) {
    if (value == nullptr) {
        return 0;
    }
    switch (value->Kind()) {
        case plat::ValueKind::Null: return 0;
        case plat::ValueKind::Int32: return value->AsInt32();
        case plat::ValueKind::Int64: return Narrowed(value->AsInt64());
        case plat::ValueKind::UInt32: return Narrowed(value->AsUInt32());
        case plat::ValueKind::String: {
            const auto& text = value->AsString();
            std::int64_t parsed = 0;
            const char* begin = text.data();
            const char* end = begin + text.size();
            if (begin != end && *begin == '+') {
                ++begin;
            }
            const auto [stop, error] = std::from_chars(begin, end, parsed);
            if (error == std::errc::result_out_of_range) {
                throw plat::OverflowException("The message value does not fit a 32-bit integer.");
            }
            if (error != std::errc{} || stop != end || begin == end) {
                throw plat::FormatException("The input string '" + text + "' was not in a correct format.");
            }
            return Narrowed(parsed);
        }
        default: ThrowKind(*value, "a 32-bit integer");
    }
}

}  // namespace LinkdeckPwa::WebObjects::OS
