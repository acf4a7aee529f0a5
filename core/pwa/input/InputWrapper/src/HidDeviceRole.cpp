#include "InputWrapper/HidDeviceRole.h"

#include <utility>
#include <vector>

namespace Brindlewave::InputWrapper {

std::shared_ptr<HidDeviceRole> HidDeviceRole::Register() {
    auto role = Create(UwpHIDDeviceClient::Create());
    plat::corepwa::host::RegisterHidDevice(role);
    return role;
}

std::shared_ptr<HidDeviceRole> HidDeviceRole::Create(std::shared_ptr<UwpHIDDeviceClient> client) {
    auto role = std::make_shared<HidDeviceRole>(std::move(client));
    std::weak_ptr<HidDeviceRole> weak = role;
    role->_token = role->_client->Disconnected().Add([weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        std::function<void()> handler;
        {
            const std::lock_guard lock(self->_mutex);
            handler = self->_onDisconnected;
        }
        if (handler) {
            handler();
        }
    });
    return role;
}

HidDeviceRole::HidDeviceRole(std::shared_ptr<UwpHIDDeviceClient> client) : _client(std::move(client)) {}

HidDeviceRole::~HidDeviceRole() { _client->Disconnected().Remove(_token); }

std::int32_t HidDeviceRole::Connect(const std::string& address) { return _client->Connect(address); }

void HidDeviceRole::SendReport(std::span<const std::uint8_t> report) {
    _client->SendReport(std::vector<std::uint8_t>(report.begin(), report.end()),
                        static_cast<std::uint32_t>(report.size()));
}

void HidDeviceRole::Disconnect() { _client->Disconnect(); }

void HidDeviceRole::OnDisconnected(std::function<void()> handler) {
    const std::lock_guard lock(_mutex);
    _onDisconnected = std::move(handler);
}

}  // namespace Brindlewave::InputWrapper
