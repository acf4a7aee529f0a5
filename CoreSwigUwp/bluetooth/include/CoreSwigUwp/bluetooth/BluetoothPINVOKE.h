#pragma once

// The runtime of the core's `bluetooth` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/bluetooth_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(BluetoothModule, Bluetooth, bluetooth, BluetoothPINVOKE)
}  // namespace Brindlewave::Swig
