#pragma once

// A simulated Bluetooth platform with one phone, installed as the process's platform, for
// tests of the PC's OBEX sessions with that phone's services. The PC's RFCOMM is `rfcomm`,
// for the class factory the sessions' clients and servers resolve.

#include <cstdint>
#include <memory>

#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"

namespace ObexLib::Testing {

struct SimObexPhone {
    explicit SimObexPhone(std::uint64_t address) {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = std::make_shared<plat::ManualClock>();
        options.Context = loop->Context();
        options.Rfcomm = rfcomm;
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = address;
        phone = sim->AddPhone(config);
        installation = sim->Install();
    }
    SimObexPhone(const SimObexPhone&) = delete;
    SimObexPhone& operator=(const SimObexPhone&) = delete;

    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("SimPhone");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm =
        plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
};

}  // namespace ObexLib::Testing
