#pragma once

// The HID device client as the core's HID device role: the core's HID input client opens the
// link, sends its reports and closes it through the companion, and learns of the companion's
// disconnection. Register() is the one call the composition (and tests) make.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "InputWrapper/UwpHIDDeviceClient.h"
#include "corepwa/host.h"

namespace Brindlewave::InputWrapper {

class HidDeviceRole final : public plat::corepwa::host::IHidDevice,
                            public std::enable_shared_from_this<HidDeviceRole> {
public:
    // Makes a client, registers the role with the core over it and returns the role.
    static std::shared_ptr<HidDeviceRole> Register();

    // A role over `client`, not registered.
    [[nodiscard]] static std::shared_ptr<HidDeviceRole> Create(std::shared_ptr<UwpHIDDeviceClient> client);
    explicit HidDeviceRole(std::shared_ptr<UwpHIDDeviceClient> client);
    ~HidDeviceRole() override;

    // Called on the core's HID worker, never on the UI thread, so Connect may wait.
    std::int32_t Connect(const std::string& address) override;
    void SendReport(std::span<const std::uint8_t> report) override;
    void Disconnect() override;
    void OnDisconnected(std::function<void()> handler) override;

    [[nodiscard]] const std::shared_ptr<UwpHIDDeviceClient>& Client() const noexcept { return _client; }

private:
    std::shared_ptr<UwpHIDDeviceClient> _client;
    plat::EventToken _token{};
    std::mutex _mutex;
    std::function<void()> _onDisconnected;  // guarded by _mutex
};

}  // namespace Brindlewave::InputWrapper
