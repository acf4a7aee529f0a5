#pragma once

// The one-line-per-failure text (type, message, result code, no stack) that failures are
// logged with.

#include <exception>
#include <string>

namespace Brindlewave::Tasks::detail {

// "<type> - <message> HResult=<code>" and a line end, then one such line for each inner
// failure of an aggregate. A failure outside our hierarchy shows as "std::exception".
[[nodiscard]] std::string FailureTextNoStack(const std::exception_ptr& failure);

// The failure's message alone (its what()).
[[nodiscard]] std::string FailureMessage(const std::exception_ptr& failure);

}  // namespace Brindlewave::Tasks::detail
