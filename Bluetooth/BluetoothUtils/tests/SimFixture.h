#pragma once

// The simulated phone on a test-driven loop and clock: platform answers and events arrive
// when the test drains the loop, and simulated time passes only through Advance.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/SyncContext.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace Brindlewave::Bluetooth::Testing {

class SimFixture : public ::testing::Test {
protected:
    static constexpr std::uint64_t kClassic = 0xA4C3F0112233ULL;
    static constexpr std::uint64_t kLe = 0x5D2E11445566ULL;

    SimFixture() {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop;
        options.Registry = registry;
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = kClassic;
        config.LeAddress = kLe;
        config.ClassicName = "Pixel Classic";
        config.LeName = "Pixel LE";
        phone = sim->AddPhone(config);
        installation = sim->Install();
    }

    [[nodiscard]] std::string ClassicId() const {
        return phone->DeviceId(plat::bluetooth::BluetoothTransport::Classic);
    }
    [[nodiscard]] std::string LeId() const {
        return phone->DeviceId(plat::bluetooth::BluetoothTransport::LowEnergy);
    }

    // Drains the loop and returns the task's value; fails when it is still running.
    template <typename T>
    T Drain(const plat::Task<T>& task) {
        loop->RunUntilIdle();
        if (!task.IsCompleted()) {
            throw plat::TimeoutException("the task is still running after the loop drained");
        }
        return task.Get();
    }

    void Advance(plat::Duration step) {
        clock->Advance(step);
        loop->RunUntilIdle();
    }

    // The journal's calls of `operation`, in order.
    [[nodiscard]] std::vector<plat::bluetooth::sim::SimCall> Calls(
        plat::bluetooth::sim::SimOperation operation) const {
        auto journal = sim->Journal();
        std::erase_if(journal, [operation](const plat::bluetooth::sim::SimCall& call) {
            return call.Operation != operation;
        });
        return journal;
    }

    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    // Where classic pairing stores the phone's name.
    std::shared_ptr<plat::registry::InMemoryRegistry> registry =
        std::make_shared<plat::registry::InMemoryRegistry>();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
    // The test thread is the loop's: awaits in the code under test come back to it, so the
    // whole run stays on this thread and in order.
    plat::SyncContextScope onLoop{loop};
};

}  // namespace Brindlewave::Bluetooth::Testing
