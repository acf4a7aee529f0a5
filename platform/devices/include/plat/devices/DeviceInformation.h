#pragma once

// A device as enumeration reports it: id, name, kind, its requested properties and, for
// devices that pair, its pairing object. A plain value; `Update` applies a change report.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plat/Guid.h"

namespace plat::devices {

class IDeviceInformationPairing;

// The platform's values.
enum class DeviceInformationKind : std::int32_t {
    Unknown = 0,
    DeviceInterface = 1,
    DeviceContainer = 2,
    Device = 3,
    DeviceInterfaceClass = 4,
    AssociationEndpoint = 5,
    AssociationEndpointContainer = 6,
    AssociationEndpointService = 7,
    DevicePanel = 8,
};

// A property's value: empty (the platform's null), text, a flag, an integer or a GUID.
using PropertyValue = std::variant<std::monostate, std::string, bool, std::int64_t, Guid>;

// Named values in the order they were set; setting a name again replaces its value in place.
class DeviceProperties {
public:
    using Entry = std::pair<std::string, PropertyValue>;

    DeviceProperties() = default;
    DeviceProperties(std::initializer_list<Entry> entries);

    void Set(std::string name, PropertyValue value);
    bool Remove(std::string_view name);
    // Null when the name is absent.
    [[nodiscard]] const PropertyValue* Find(std::string_view name) const;
    [[nodiscard]] bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // The value when it holds a T, else null.
    template <typename T>
    [[nodiscard]] const T* FindAs(std::string_view name) const {
        const auto* value = Find(name);
        return value != nullptr ? std::get_if<T>(value) : nullptr;
    }

    [[nodiscard]] const std::vector<Entry>& Entries() const noexcept { return entries_; }
    [[nodiscard]] std::size_t Size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool Empty() const noexcept { return entries_.empty(); }

    friend bool operator==(const DeviceProperties&, const DeviceProperties&) = default;

private:
    std::vector<Entry> entries_;
};

// What changed about a device: the properties named in it take their new values.
struct DeviceInformationUpdate {
    std::string Id;
    DeviceInformationKind Kind = DeviceInformationKind::Unknown;
    DeviceProperties Properties;
};

// The property that carries a device's display name; an update holding it renames the device.
inline constexpr std::string_view kItemNameDisplayProperty = "System.ItemNameDisplay";

class DeviceInformation {
public:
    DeviceInformation() = default;
    DeviceInformation(std::string id, std::string name, DeviceInformationKind kind,
                      DeviceProperties properties,
                      std::shared_ptr<IDeviceInformationPairing> pairing = nullptr,
                      bool isDefault = false, bool isEnabled = true)
        : id_(std::move(id)),
          name_(std::move(name)),
          kind_(kind),
          properties_(std::move(properties)),
          pairing_(std::move(pairing)),
          isDefault_(isDefault),
          isEnabled_(isEnabled) {}

    [[nodiscard]] const std::string& Id() const noexcept { return id_; }
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    [[nodiscard]] DeviceInformationKind Kind() const noexcept { return kind_; }
    [[nodiscard]] bool IsDefault() const noexcept { return isDefault_; }
    [[nodiscard]] bool IsEnabled() const noexcept { return isEnabled_; }
    [[nodiscard]] const DeviceProperties& Properties() const noexcept { return properties_; }
    // The device's pairing object, shared by every report of the device; null for devices
    // that do not pair.
    [[nodiscard]] const std::shared_ptr<IDeviceInformationPairing>& Pairing() const noexcept {
        return pairing_;
    }

    // Applies a change report of this device; a report for another id is ignored.
    void Update(const DeviceInformationUpdate& update);

private:
    std::string id_;
    std::string name_;
    DeviceInformationKind kind_ = DeviceInformationKind::Unknown;
    DeviceProperties properties_;
    std::shared_ptr<IDeviceInformationPairing> pairing_;
    bool isDefault_ = false;
    bool isEnabled_ = true;
};

}  // namespace plat::devices
