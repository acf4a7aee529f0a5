#pragma once

// Script's conversions of Bluetooth and Bluetooth LE device ids into addresses. Stateless; any
// thread.

#include <memory>
#include <optional>
#include <string>

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Bluetooth {

class BtUtilsWrapper final {
public:
    [[nodiscard]] static std::shared_ptr<BtUtilsWrapper> Create();
    [[nodiscard]] static std::shared_ptr<BtUtilsWrapper> Create(plat::ioc::Resolver& resolver);

    // The remote device's address inside the id; null for an id of another form.
    [[nodiscard]] std::optional<std::string> ConvertBluetoothIdToMacAddress(
        const std::optional<std::string>& id) const;
    // The local adapter's address inside the id; null for an id of another form.
    [[nodiscard]] std::optional<std::string> GetLocalBluetoothAdapterFromId(
        const std::optional<std::string>& id) const;
};

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
