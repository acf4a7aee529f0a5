// The 17 entries of every callback family of `bluetooth` (bluetooth_callbacks.def).

#include "BluetoothObjects.h"
#include "CallbackFamilyEntries.h"

namespace plat::corepwa::callbacks {

#define CORE_CB_DEF_MODULE bluetooth
#define CORE_CB_DEF_ROWS ::corepwa::rows::bluetooth
#define CORE_CB_DEF_CORE BluetoothCore
#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::bluetooth::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/bluetooth_callbacks.def"

}  // namespace plat::corepwa::callbacks
