#include "plat/bluetooth/Rfcomm.h"

namespace plat::bluetooth {

RfcommServiceId RfcommServiceId::FromShortId(std::uint32_t shortId) {
    auto bytes = Guid::Parse("00000000-0000-1000-8000-00805f9b34fb").ToBytes();
    bytes[0] = static_cast<std::uint8_t>(shortId >> 24);
    bytes[1] = static_cast<std::uint8_t>(shortId >> 16);
    bytes[2] = static_cast<std::uint8_t>(shortId >> 8);
    bytes[3] = static_cast<std::uint8_t>(shortId);
    return RfcommServiceId(Guid(bytes));
}

std::string RfcommServiceId::AsString() const {
    return "{" + uuid_.ToString() + "}";
}

}  // namespace plat::bluetooth
