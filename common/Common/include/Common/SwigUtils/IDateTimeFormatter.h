#pragma once

#include <string>

#include "plat/DateTime.h"

namespace Brindlewave::SwigUtils {

// Turns a date-time into display text; the conversation model's text form uses one when a
// component installs it.
class IDateTimeFormatter {
public:
    IDateTimeFormatter() = default;
    IDateTimeFormatter(const IDateTimeFormatter&) = delete;
    IDateTimeFormatter& operator=(const IDateTimeFormatter&) = delete;
    virtual ~IDateTimeFormatter() = default;

    [[nodiscard]] virtual std::string Format(plat::DateTime::TimePoint dateTime) const = 0;
};

}  // namespace Brindlewave::SwigUtils
