#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(BluetoothModule)
}  // namespace Brindlewave::Swig
