#pragma once

// A simulated Bluetooth platform with one phone whose message-access server serves a store:
// what tests of the PC's message-access session stand on. The PC's RFCOMM is `rfcomm`, for
// the class factory the session's client and server resolve.

#include <memory>

#include "ObexLib/Testing/PhoneMapService.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"

namespace ObexLib::Testing {

struct SimMapPhone {
    SimMapPhone(std::uint64_t address, PhoneMapStore store) {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = std::make_shared<plat::ManualClock>();
        options.Context = loop->Context();
        options.Rfcomm = rfcomm;
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = address;
        phone = sim->AddPhone(config);
        installation = sim->Install();
        map = PhoneMapService::Create(phone, std::move(store));
    }
    ~SimMapPhone() { map->Stop(); }
    SimMapPhone(const SimMapPhone&) = delete;
    SimMapPhone& operator=(const SimMapPhone&) = delete;

    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("SimPhone");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm =
        plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
    std::shared_ptr<PhoneMapService> map;
};

}  // namespace ObexLib::Testing
