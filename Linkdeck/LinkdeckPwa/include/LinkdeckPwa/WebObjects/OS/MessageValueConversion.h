#pragma once

// How the companion's message values become the booleans and integers the page sees. The
// companion is not strict about kinds (a flag may arrive as a number or as text), so each
// conversion accepts the forms it has been seen to send and refuses everything else.

#include <cstdint>

#include <plat/ValueSet.h>

namespace LinkdeckPwa::WebObjects::OS {

// A boolean as it is; text "True"/"False" in any case; a number, true when not 0; null or no
// value (nullptr), false. Other text: plat::FormatException; other kinds:
// plat::InvalidCastException.
[[nodiscard]] bool ToBoolean(const plat::Value* value);

// An integer kind within the 32-bit range (else plat::OverflowException); decimal text (else
// plat::FormatException, or plat::OverflowException out of range); null or no value, 0.
// Other kinds, doubles included: plat::InvalidCastException.
[[nodiscard]] std::int32_t ToInt32(const plat::Value* value);

}  // namespace LinkdeckPwa::WebObjects::OS
