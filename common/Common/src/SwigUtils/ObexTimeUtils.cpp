#include "Common/SwigUtils/ObexTimeUtils.h"

#include <chrono>
#include <optional>

#include "Common/Utils/DateTimeExtensions.h"
#include "plat/Exception.h"

namespace Brindlewave::SwigUtils {
namespace {

// The value of an Arabic-Indic or Extended Arabic-Indic digit encoded at `pos` (both are two
// bytes in UTF-8: D9 A0-A9 and DB B0-B9).
[[nodiscard]] std::optional<char> ArabicDigitAt(std::string_view text, std::size_t pos) {
    if (pos + 1 >= text.size()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[pos]);
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    if (lead == 0xD9 && trail >= 0xA0 && trail <= 0xA9) {
        return static_cast<char>('0' + (trail - 0xA0));
    }
    if (lead == 0xDB && trail >= 0xB0 && trail <= 0xB9) {
        return static_cast<char>('0' + (trail - 0xB0));
    }
    return std::nullopt;
}

[[nodiscard]] std::string WithAsciiDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (auto digit = ArabicDigitAt(text, pos)) {
            out.push_back(*digit);
            pos += 2;
        } else {
            out.push_back(text[pos]);
            ++pos;
        }
    }
    return out;
}

[[noreturn]] void FailParse(std::string_view text) {
    throw plat::FormatException("String '" + std::string(text) +
                                "' was not recognized as a valid DateTime.");
}

// The number of `count` ASCII digits at `pos`, or nullopt.
[[nodiscard]] std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t k = pos; k < pos + count; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

std::string ObexTimeUtils::DateTime2ObexString(plat::DateTime::TimePoint dt) {
    return plat::DateTime::FormatUtc(dt, "%Y%m%dT%H%M%S");
}

plat::DateTime::TimePoint ObexTimeUtils::ObexString2DateTime(std::string_view dateStr,
                                                             const plat::IClock& clock) {
    if (dateStr.empty()) {
        return Utils::DateTimeExtensions::LocalNow(clock);
    }
    std::string text(dateStr);
    if (ArabicDigitAt(text, 0)) {
        text = WithAsciiDigits(text);
    }
    if (text.size() != ObexDateFormat.size() || text[8] != 'T') {
        FailParse(dateStr);
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 4, 2);
    const auto day = Digits(text, 6, 2);
    const auto hour = Digits(text, 9, 2);
    const auto minute = Digits(text, 11, 2);
    const auto second = Digits(text, 13, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        FailParse(dateStr);
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (*year < 1 || !date.ok()) {
        FailParse(dateStr);
    }
    const std::chrono::sys_seconds instant =
        std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
        std::chrono::seconds(*second);
    // The kernel's time points count nanoseconds: about 1678 to 2261 fit.
    using TimePoint = plat::DateTime::TimePoint;
    const auto earliest = std::chrono::ceil<std::chrono::seconds>(TimePoint::min());
    const auto latest = std::chrono::floor<std::chrono::seconds>(TimePoint::max());
    if (instant.time_since_epoch() < earliest.time_since_epoch() ||
        instant.time_since_epoch() > latest.time_since_epoch()) {
        FailParse(dateStr);
    }
    return std::chrono::time_point_cast<TimePoint::duration>(instant);
}

}  // namespace Brindlewave::SwigUtils
