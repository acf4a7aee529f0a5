#pragma once

// The phone's Bluetooth address inside a device id, in the form the core's address parser
// takes: six hexadecimal pairs joined by ":".

#include <memory>
#include <optional>
#include <string>

#include "CoreSwigUwp/bluetooth/BluetoothPeer.h"

namespace LinkdeckBtPwa::common {

// None when the id names no address, or when the 17 characters it carries are not six
// hexadecimal pairs (logged at err); the core is then never handed the text.
[[nodiscard]] std::optional<std::string> PeerAddressFromId(const std::string& btPeerId);

// A new core peer for an address PeerAddressFromId gave.
[[nodiscard]] std::shared_ptr<Brindlewave::Swig::bluetooth::BluetoothPeer> CorePeerOf(const std::string& address);

}  // namespace LinkdeckBtPwa::common
