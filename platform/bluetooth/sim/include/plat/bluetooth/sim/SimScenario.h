#pragma once

// A simulated world built from a JSON fixture: the adapter, the phones with their identity,
// presence and pairing, the RFCOMM services they offer and their GATT peers. The app builds
// one from the file that LINKDECK_SIM_PHONE names, so a whole run talks to a simulated phone.
//
//   { "adapter": "00:1a:7d:da:71:13",
//     "phones": [ { "classicAddress": "a4:c3:f0:11:22:33", "leAddress": "5d:2e:11:44:55:66",
//                   "classicName": "Phone", "leName": "Phone", "inRange": true,
//                   "connectable": true, "paired": false, "rfcomm": [4402, 4399],
//                   "deviceInformation": { "model": "Pixel 9" },
//                   "ancs": { "apps": { "com.example": "Example" },
//                             "notifications": [ { "uid": 1, "category": 4, "flags": 2,
//                                                  "attributes": { "0": "com.example",
//                                                                  "1": "Title" } } ] },
//                   "ams": { "track": { "artist": "A", "album": "B", "title": "C" } },
//                   "echo": { "service": "{...}", "characteristic": "{...}" },
//                   "messages": { ... } } ] }
//
// Every member but "phones" and each phone's two addresses may be left out. "messages" is the
// phone's message store, read by the message-access server built above this layer.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/bluetooth/sim/SimAmsServer.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim {

class SimScenario {
public:
    // The variable that names the fixture the app loads.
    static constexpr const char* kEnvironmentVariable = "LINKDECK_SIM_PHONE";
    // Fixtures are small; a larger file is refused.
    static constexpr std::size_t kMaxFixtureBytes = 1 << 20;

    // Builds the world; `options` gives the clock and context (its adapter address is the
    // fixture's when it names one). Throws ArgumentException for a fixture it cannot read.
    [[nodiscard]] static std::shared_ptr<SimScenario> Load(std::string_view json,
                                                           SimPlatformOptions options);
    // The fixture named by LINKDECK_SIM_PHONE, installed as the process's platform; none when
    // the variable is unset or empty. Throws ArgumentException or IOException for a bad file.
    [[nodiscard]] static std::shared_ptr<SimScenario> InstallFromEnvironment(
        SimPlatformOptions options);

    [[nodiscard]] const std::shared_ptr<SimBluetoothPlatform>& Platform() const {
        return platform_;
    }
    [[nodiscard]] const std::vector<std::shared_ptr<SimPhone>>& Phones() const { return phones_; }
    // Completes once every offered RFCOMM service accepts connections.
    [[nodiscard]] Task<void> WhenReady() const { return ready_; }
    // Phone `index`'s "messages" member as JSON text; none when the fixture gives none.
    [[nodiscard]] std::optional<std::string> MessageStore(std::size_t index) const;
    // The phone ends of connections to `serviceId` on phone `index`, in arrival order.
    [[nodiscard]] std::vector<std::shared_ptr<net::IStreamSocket>> Connections(
        std::size_t index, const RfcommServiceId& serviceId) const;

    struct Passkey {};
    explicit SimScenario(Passkey) {}

private:
    struct Inbox;

    std::shared_ptr<SimBluetoothPlatform> platform_;
    std::vector<std::shared_ptr<SimPhone>> phones_;
    std::vector<std::optional<std::string>> messageStores_;
    std::vector<std::shared_ptr<SimAncsServer>> ancs_;
    std::vector<std::shared_ptr<SimAmsServer>> ams_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<SimBluetoothPlatform::Installation> installation_;
    Task<void> ready_;
};

}  // namespace plat::bluetooth::sim
