#pragma once

// The phone's Bluetooth address inside a device id, in the form the core's address parser
// takes: six hexadecimal pairs joined by ":".

#include <optional>
#include <string>

namespace LinkdeckBtPwa::common {

// None when the id names no address, or when the 17 characters it carries are not six
// hexadecimal pairs (logged at err); the core is then never handed the text.
[[nodiscard]] std::optional<std::string> PeerAddressFromId(const std::string& btPeerId);

}  // namespace LinkdeckBtPwa::common
