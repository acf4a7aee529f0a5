#pragma once

// The OBEX time text "yyyyMMddTHHmmss": local wall time, whole seconds, no zone.

#include <memory>
#include <string>
#include <string_view>

#include "plat/Clock.h"
#include "plat/DateTime.h"

namespace Brindlewave::SwigUtils {

class ObexTimeUtils {
public:
    ObexTimeUtils() = delete;

    static constexpr std::string_view ObexDateFormat = "yyyyMMddTHHmmss";

    // The local date-time's fields as OBEX text, unconverted (fractions of a second dropped).
    [[nodiscard]] static std::string DateTime2ObexString(plat::DateTime::TimePoint dt);

    // The local date-time an OBEX text gives. An empty text gives the clock's local now.
    // When the text starts with an Arabic-Indic (U+0660-U+0669) or Extended Arabic-Indic
    // (U+06F0-U+06F9) digit, every digit of those two ranges becomes its ASCII digit first;
    // other characters stay as they are. The text must then be exactly 15 characters:
    // year, month (01-12), day (valid for the month, leap years included), "T", hour (00-23),
    // minute and second (00-59), nothing else. Throws plat::FormatException otherwise.
    [[nodiscard]] static plat::DateTime::TimePoint ObexString2DateTime(
        std::string_view dateStr, const plat::IClock& clock = *plat::DefaultClock());
};

}  // namespace Brindlewave::SwigUtils
