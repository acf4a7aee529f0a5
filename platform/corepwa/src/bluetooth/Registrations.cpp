// The registration entries of `bluetooth`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(Bluetooth, bluetooth)
