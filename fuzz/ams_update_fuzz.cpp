// One entity update of the phone's media service, as the client logs it.

#include <cstddef>
#include <cstdint>

#include "BleClient/Gatt/AmsGattService.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    Brindlewave::Bluetooth::BleClient::Gatt::AmsGattService::HandleEntityUpdateValueChange(
        plat::bluetooth::Bytes(data, data + size));
    return 0;
}
