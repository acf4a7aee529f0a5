#pragma once

// A GATT client's view of a remote device: the session (the link a client keeps up), the
// services found on it, and their characteristics. Completions and events come from the
// platform's event context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/bluetooth/Rfcomm.h"

namespace plat::bluetooth {

enum class GattCommunicationStatus : std::int32_t {
    Success = 0,
    Unreachable = 1,
    ProtocolError = 2,
    AccessDenied = 3,
};

enum class GattSessionStatus : std::int32_t { Closed = 0, Active = 1 };

// Flags.
enum class GattCharacteristicProperties : std::uint32_t {
    None = 0,
    Broadcast = 1,
    Read = 2,
    WriteWithoutResponse = 4,
    Write = 8,
    Notify = 16,
    Indicate = 32,
    AuthenticatedSignedWrites = 64,
    ExtendedProperties = 128,
    ReliableWrites = 256,
    WritableAuxiliaries = 512,
};
[[nodiscard]] constexpr GattCharacteristicProperties operator|(GattCharacteristicProperties a,
                                                               GattCharacteristicProperties b) {
    return static_cast<GattCharacteristicProperties>(static_cast<std::uint32_t>(a) |
                                                     static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr bool HasFlag(GattCharacteristicProperties set,
                                     GattCharacteristicProperties flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

enum class GattClientCharacteristicConfigurationDescriptorValue : std::int32_t {
    None = 0,
    Notify = 1,
    Indicate = 2,
};

enum class GattWriteOption : std::int32_t { WriteWithResponse = 0, WriteWithoutResponse = 1 };

struct GattSessionStatusChangedEventArgs {
    BluetoothError Error = BluetoothError::Success;
    GattSessionStatus Status = GattSessionStatus::Closed;
};

// The link a GATT client holds to one device. While `MaintainConnection` is set the platform
// keeps the link up whenever the device is reachable.
class IGattSession {
public:
    virtual ~IGattSession() = default;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual bool CanMaintainConnection() const = 0;
    [[nodiscard]] virtual bool MaintainConnection() const = 0;
    virtual void SetMaintainConnection(bool maintain) = 0;
    [[nodiscard]] virtual std::uint16_t MaxPduSize() const = 0;
    [[nodiscard]] virtual GattSessionStatus SessionStatus() const = 0;
    [[nodiscard]] virtual Event<const GattSessionStatusChangedEventArgs&>&
    SessionStatusChanged() = 0;
    [[nodiscard]] virtual Event<>& MaxPduSizeChanged() = 0;
    // Releases the session; later reads answer Closed.
    virtual void Dispose() = 0;
};

struct GattValueChangedEventArgs {
    Bytes CharacteristicValue;
    WallTime Timestamp;
};

struct GattReadResult {
    GattCommunicationStatus Status = GattCommunicationStatus::Success;
    std::optional<std::uint8_t> ProtocolError;
    Bytes Value;
};

struct GattReadClientCharacteristicConfigurationDescriptorResult {
    GattCommunicationStatus Status = GattCommunicationStatus::Success;
    std::optional<std::uint8_t> ProtocolError;
    GattClientCharacteristicConfigurationDescriptorValue
        ClientCharacteristicConfigurationDescriptor =
            GattClientCharacteristicConfigurationDescriptorValue::None;
};

class IGattCharacteristic {
public:
    virtual ~IGattCharacteristic() = default;
    [[nodiscard]] virtual Guid Uuid() const = 0;
    [[nodiscard]] virtual std::uint16_t AttributeHandle() const = 0;
    [[nodiscard]] virtual GattCharacteristicProperties CharacteristicProperties() const = 0;
    [[nodiscard]] virtual Task<GattReadResult> ReadValueAsync(BluetoothCacheMode cacheMode) = 0;
    // Success, or Unreachable without a link; an error response from the device fails the
    // task with PlatformException(0x80650000 | ATT code).
    [[nodiscard]] virtual Task<GattCommunicationStatus> WriteValueAsync(
        Bytes value, GattWriteOption option = GattWriteOption::WriteWithResponse) = 0;
    [[nodiscard]] virtual Task<GattReadClientCharacteristicConfigurationDescriptorResult>
    ReadClientCharacteristicConfigurationDescriptorAsync() = 0;
    [[nodiscard]] virtual Task<GattCommunicationStatus>
    WriteClientCharacteristicConfigurationDescriptorAsync(
        GattClientCharacteristicConfigurationDescriptorValue value) = 0;
    // Notifications and indications the device sends while subscribed.
    [[nodiscard]] virtual Event<const GattValueChangedEventArgs&>& ValueChanged() = 0;
};

struct GattCharacteristicsResult {
    GattCommunicationStatus Status = GattCommunicationStatus::Success;
    std::optional<std::uint8_t> ProtocolError;
    std::vector<std::shared_ptr<IGattCharacteristic>> Characteristics;
};

class IGattDeviceService {
public:
    virtual ~IGattDeviceService() = default;
    [[nodiscard]] virtual Guid Uuid() const = 0;
    [[nodiscard]] virtual std::uint16_t AttributeHandle() const = 0;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    // The session the service's traffic runs on (shared by the device's services).
    [[nodiscard]] virtual std::shared_ptr<IGattSession> Session() const = 0;
    [[nodiscard]] virtual Task<GattCharacteristicsResult> GetCharacteristicsAsync(
        BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual Task<GattCharacteristicsResult> GetCharacteristicsForUuidAsync(
        Guid uuid, BluetoothCacheMode cacheMode) = 0;
    virtual void Dispose() = 0;
};

}  // namespace plat::bluetooth
