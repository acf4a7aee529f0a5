#pragma once

// Byte-buffer helpers of the GATT services: text out of a characteristic's value, and records
// laid out for the wire.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "plat/bluetooth/Gatt.h"
#include "plat/bluetooth/Rfcomm.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

// A record that names its fields, in declaration order, as a tuple of references or values:
// `auto Fields() const { return std::tie(a, b, c); }`. Integer fields only.
template <typename R>
concept WireRecord = requires(const R& record) {
    std::apply([](const auto&...) {}, record.Fields());
};

class GattUtils {
public:
    GattUtils() = delete;

    // Every byte of the buffer, read as UTF-8 (kept as is: invalid sequences are not
    // repaired).
    [[nodiscard]] static std::string GetStringFromBuffer(const plat::bluetooth::Bytes& buffer);

    // The one characteristic of `chars` with `uuid`, or null when there is none. Throws
    // plat::InvalidOperationException when more than one has it.
    [[nodiscard]] static std::shared_ptr<plat::bluetooth::IGattCharacteristic> FindSingle(
        const std::vector<std::shared_ptr<plat::bluetooth::IGattCharacteristic>>& chars,
        const plat::Guid& uuid);

    // "Success", "Unreachable", "ProtocolError", "AccessDenied", or the number.
    [[nodiscard]] static std::string StatusName(plat::bluetooth::GattCommunicationStatus status);

    // The record's packed layout: its fields in order, no padding, each integer little-endian.
    // Written field by field, so the host's layout and byte order never matter.
    template <WireRecord R>
    [[nodiscard]] static plat::bluetooth::Bytes StructureToBuffer(const R& record) {
        plat::bluetooth::Bytes buffer;
        std::apply([&buffer](const auto&... field) { (AppendLittleEndian(buffer, field), ...); },
                   record.Fields());
        return buffer;
    }

private:
    template <typename F>
    requires std::integral<F> || std::is_enum_v<F>
    static void AppendLittleEndian(plat::bluetooth::Bytes& buffer, F field) {
        using Raw = std::make_unsigned_t<typename std::conditional_t<
            std::is_enum_v<F>, std::underlying_type<F>, std::type_identity<F>>::type>;
        auto value = static_cast<Raw>(field);
        for (std::size_t i = 0; i < sizeof(Raw); ++i) {
            buffer.push_back(static_cast<std::uint8_t>(value & 0xFFU));
            if constexpr (sizeof(Raw) > 1) {
                value = static_cast<Raw>(value >> 8U);
            }
        }
    }
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
