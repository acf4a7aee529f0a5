#pragma once

// The values Bluetooth calls answer with, numbered as the platform numbers them (callers store
// and compare the numbers), and the text forms of addresses and device ids.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::bluetooth {

enum class BluetoothCacheMode : std::int32_t { Cached = 0, Uncached = 1 };

enum class BluetoothConnectionStatus : std::int32_t { Disconnected = 0, Connected = 1 };

enum class BluetoothError : std::int32_t {
    Success = 0,
    RadioNotAvailable = 1,
    ResourceInUse = 2,
    DeviceNotConnected = 3,
    OtherError = 4,
    DisabledByPolicy = 5,
    NotSupported = 6,
    DisabledByUser = 7,
    ConsentRequired = 8,
    TransportNotSupported = 9,
};

enum class DeviceAccessStatus : std::int32_t {
    Unspecified = 0,
    Allowed = 1,
    DeniedByUser = 2,
    DeniedBySystem = 3,
};

enum class BluetoothAddressType : std::int32_t { Public = 0, Random = 1, Unspecified = 2 };

// Failure codes the layer raises.
namespace BluetoothResults {
// The Bluetooth service stopped answering (RPC server unavailable).
inline constexpr std::int32_t RpcServerUnavailable = static_cast<std::int32_t>(0x800706BA);
// The device is not reachable.
inline constexpr std::int32_t DeviceNotAvailable = static_cast<std::int32_t>(0x800710DF);
// Element not found: an id that names no device.
inline constexpr std::int32_t ElementNotFound = static_cast<std::int32_t>(0x80070490);
// ATT error responses map to 0x80650000 | code.
inline constexpr std::int32_t AttBase = static_cast<std::int32_t>(0x80650000);
[[nodiscard]] constexpr std::int32_t FromAttError(std::uint8_t code) noexcept {
    return static_cast<std::int32_t>(0x80650000U | code);
}
inline constexpr std::uint8_t AttInvalidHandle = 0x01;
inline constexpr std::uint8_t AttReadNotPermitted = 0x02;
inline constexpr std::uint8_t AttWriteNotPermitted = 0x03;
inline constexpr std::uint8_t AttInsufficientAuthentication = 0x05;
inline constexpr std::uint8_t AttRequestNotSupported = 0x06;
inline constexpr std::uint8_t AttInvalidAttributeValueLength = 0x0D;
}  // namespace BluetoothResults

// Addresses are 48 bits in the low bits of a 64-bit integer.

// "aa:bb:cc:dd:ee:ff" (lower case), as device ids carry it.
[[nodiscard]] std::string FormatAddress(std::uint64_t address);
// Accepts six hexadecimal pairs separated by colons, either case; none for anything else.
[[nodiscard]] std::optional<std::uint64_t> ParseAddress(std::string_view text);

// The 24-bit class of device: service capabilities, major and minor class.
class BluetoothClassOfDevice {
public:
    static constexpr std::uint32_t kMajorPhone = 2;
    static constexpr std::uint32_t kMinorPhoneSmartPhone = 3;

    constexpr BluetoothClassOfDevice() = default;
    [[nodiscard]] static constexpr BluetoothClassOfDevice FromRawValue(std::uint32_t raw) {
        return BluetoothClassOfDevice(raw & 0xFFFFFFU);
    }
    [[nodiscard]] static constexpr BluetoothClassOfDevice FromParts(
        std::uint32_t major, std::uint32_t minor, std::uint32_t serviceCapabilities = 0) {
        return BluetoothClassOfDevice(((serviceCapabilities & 0x7FFU) << 13) |
                                      ((major & 0x1FU) << 8) | ((minor & 0x3FU) << 2));
    }
    [[nodiscard]] constexpr std::uint32_t RawValue() const noexcept { return raw_; }
    [[nodiscard]] constexpr std::uint32_t MajorClass() const noexcept {
        return (raw_ >> 8) & 0x1FU;
    }
    [[nodiscard]] constexpr std::uint32_t MinorClass() const noexcept {
        return (raw_ >> 2) & 0x3FU;
    }
    [[nodiscard]] constexpr std::uint32_t ServiceCapabilities() const noexcept {
        return raw_ >> 13;
    }
    friend constexpr bool operator==(BluetoothClassOfDevice, BluetoothClassOfDevice) = default;

private:
    explicit constexpr BluetoothClassOfDevice(std::uint32_t raw) : raw_(raw) {}
    std::uint32_t raw_ = 0;
};

enum class BluetoothTransport : std::int32_t { Classic = 0, LowEnergy = 1 };

// "Bluetooth#Bluetooth<adapter>-<device>" or "BluetoothLE#BluetoothLE<adapter>-<device>".
[[nodiscard]] std::string DeviceIdFor(BluetoothTransport transport, std::uint64_t adapter,
                                      std::uint64_t device);

struct ParsedDeviceId {
    BluetoothTransport transport;
    std::uint64_t adapter;
    std::uint64_t device;
};
// Splits an id of the form above; none when it has another form.
[[nodiscard]] std::optional<ParsedDeviceId> ParseDeviceId(std::string_view id);

}  // namespace plat::bluetooth
