#pragma once

// Conversions between device ids, MAC texts and 64-bit addresses, the lookup of a device's
// information by id, and the property names the device watchers request. No state; callable
// from any thread.
//
// Ids read "Bluetooth#Bluetooth" (or "BluetoothLE#BluetoothLE"), the adapter's address as 17
// characters, "-" and the device's address as 17 characters. They may come from script, so
// they are matched by hand in linear time and an id over MAX_ID_LENGTH characters is invalid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/devices/DeviceInformation.h"

namespace Brindlewave::Bluetooth {

class BluetoothUtils {
public:
    static constexpr std::size_t MAX_ID_LENGTH = 1024;

    static constexpr plat::bluetooth::BluetoothClassOfDevice DeviceClass =
        plat::bluetooth::BluetoothClassOfDevice::FromParts(
            plat::bluetooth::BluetoothClassOfDevice::kMajorPhone,
            plat::bluetooth::BluetoothClassOfDevice::kMinorPhoneSmartPhone);
    static constexpr const char* AepDeviceAddressProp = "System.Devices.Aep.DeviceAddress";
    static constexpr const char* AepSignalStrengthProp = "System.Devices.Aep.SignalStrength";
    static constexpr const char* AepContainerIdProp = "System.Devices.Aep.ContainerId";
    static constexpr const char* AepProtocolIdProp = "System.Devices.Aep.ProtocolId";
    static constexpr const char* ContainerIdProp = "System.Devices.ContainerId";
    // What enumerations request beside the defaults (the signal strength is not among them).
    [[nodiscard]] static const std::vector<std::string>& AdditionalProperties();

    // The remote device's address inside the id (the 17 characters after the last "-" that
    // has 17 behind it), or none with "invalid id=" logged.
    [[nodiscard]] static std::optional<std::string> ConvertBluetoothIdToMacAddress(
        const std::optional<std::string>& id);
    // The local adapter's address inside the id, or none with "invalid id=" logged.
    [[nodiscard]] static std::optional<std::string> GetLocalBluetoothAdapterFromId(
        const std::optional<std::string>& id);

    // Six pairs of upper-case hexadecimal digits joined by ":" (1 gives 00:00:00:00:00:01).
    [[nodiscard]] static std::string ConvertBtAddressToHexString(std::uint64_t address);
    // Hexadecimal digits with any ":" removed, white space around them allowed, no prefix.
    // plat::FormatException for anything else; plat::OverflowException beyond 64 bits.
    [[nodiscard]] static std::uint64_t ConvertHexStringToBtAddress(const std::string& address);

    // For log lines: the UUIDs' text forms (lower case) joined by ", ".
    [[nodiscard]] static std::string JoinUuids(const std::vector<plat::Guid>& uuids);
    // The text without the white space around it.
    [[nodiscard]] static std::string_view TrimWhiteSpace(std::string_view text);

    // The device's information; none for any failure except plat::ArgumentException, which is
    // raised again. Each failure is logged at err.
    [[nodiscard]] static plat::Task<std::optional<plat::devices::DeviceInformation>> GetInfoFromId(
        std::string deviceId);
};

}  // namespace Brindlewave::Bluetooth
