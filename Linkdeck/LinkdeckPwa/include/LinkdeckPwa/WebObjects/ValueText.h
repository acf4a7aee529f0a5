#pragma once

// The text form of a value, as script and the logs see it: booleans "True"/"False", integers in
// decimal, doubles the shortest text that reads back to the same number, nested sets and arrays
// compact JSON, bytes Base64, null "".

#include <string>

#include <plat/ValueSet.h>

namespace LinkdeckPwa::WebObjects {

[[nodiscard]] std::string ToText(const plat::Value& value);

}  // namespace LinkdeckPwa::WebObjects
