// Every public header stands on its own.
#include "plat/devices/AqsSelector.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DeviceInformation.h"
#include "plat/devices/DevicePairing.h"
#include "plat/devices/DeviceWatcher.h"
#include "plat/devices/InMemoryDeviceStore.h"
