#pragma once

// Inspection and text forms of failures, for log lines and error classifiers.
//
// Text forms follow the base library's: "System.InvalidOperationException - text
// HResult=-2146233079". A failure that is no plat::Exception shows its demangled C++ type,
// what() and the base result code -2146233088; a throw of a non-exception shows the type
// "unknown" and an empty message.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "plat/Exception.h"

namespace Brindlewave::Errors {

class ExceptionUtils {
public:
    ExceptionUtils() = delete;

    // Tells whether one failure is the one sought. Never called for a non-exception throw.
    using Matcher = std::function<bool(const std::exception&)>;

    // For an aggregate, HasInnerException; for anything else, matcher(ex). False for null.
    [[nodiscard]] static bool HasException(const std::exception_ptr& ex, const Matcher& matcher);
    // True at the first exception of the flattened aggregate that `matcher` accepts; the
    // aggregate itself is never given to `matcher`.
    [[nodiscard]] static bool HasInnerException(const plat::AggregateException& ex,
                                                const Matcher& matcher);
    // The aggregate's inner exceptions, nested aggregates replaced by theirs, recursively.
    [[nodiscard]] static std::vector<std::exception_ptr> Flatten(
        const plat::AggregateException& ex);

    // "<type> - <message> HResult=<signed result code>" ("" for null, as below).
    [[nodiscard]] static std::string FormatException(const std::exception_ptr& ex);
    [[nodiscard]] static std::string FormatException(const std::exception& ex);
    // FormatException(ex) and a line end; for an aggregate, then one such line per exception
    // of the flattened aggregate.
    [[nodiscard]] static std::string ToStringNoStack(const std::exception_ptr& ex);
    // The full text of a failure (there is no stack trace to show): ToStringNoStack(ex), then
    // " ---> " + FormatException(inner) and a line end for each exception down the
    // inner-exception chain.
    [[nodiscard]] static std::string FullText(const std::exception_ptr& ex);

    // The type's full name ("System.TimeoutException", "std::runtime_error").
    [[nodiscard]] static std::string TypeName(const std::exception& ex);
    // The result code (-2146233088 for what is no plat::Exception).
    [[nodiscard]] static std::int32_t HResultOf(const std::exception& ex) noexcept;
    // what(), or "" for a non-exception throw or null.
    [[nodiscard]] static std::string Message(const std::exception_ptr& ex);
    // The inner exception of a plat::Exception, else null.
    [[nodiscard]] static std::exception_ptr InnerException(const std::exception_ptr& ex);
};

}  // namespace Brindlewave::Errors
