#pragma once

// The simulator on a test-driven loop and clock: work posted to the event context runs when
// the test drains the loop, and simulated time passes only through Advance.

#include <gtest/gtest.h>

#include <memory>

#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace plat::bluetooth::sim::testing {

inline constexpr std::uint64_t kAdapter = 0x001A7DDA7113ULL;
inline constexpr std::uint64_t kClassic = 0xA4C3F0112233ULL;
inline constexpr std::uint64_t kLe = 0x5D2E11445566ULL;

class ManualSimTest : public ::testing::Test {
protected:
    ManualSimTest() {
        SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop;
        options.AdapterAddress = kAdapter;
        options.Registry = registry;
        sim = SimBluetoothPlatform::Create(options);
        SimPhoneConfig config;
        config.ClassicAddress = kClassic;
        config.LeAddress = kLe;
        config.ClassicName = "Pixel Classic";
        config.LeName = "Pixel LE";
        phone = sim->AddPhone(config);
    }

    // Drains the loop and returns the task's value; fails the test when it is still running.
    template <typename T>
    T Drain(const Task<T>& task) {
        loop->RunUntilIdle();
        if (!task.IsCompleted()) {
            throw TimeoutException("the task is still running after the loop drained");
        }
        return task.Get();
    }

    // The HRESULT a write fails with; 0 when it succeeds.
    std::int32_t WriteFailure(const std::shared_ptr<IGattCharacteristic>& characteristic,
                              Bytes value) {
        auto task = characteristic->WriteValueAsync(std::move(value));
        loop->RunUntilIdle();
        try {
            (void)task.Get();
        } catch (const PlatformException& error) {
            return error.HResult();
        }
        return 0;
    }

    // The characteristic `uuid` of any of `services`; null when none has it.
    std::shared_ptr<IGattCharacteristic> FindCharacteristic(
        const GattDeviceServicesResult& services, const Guid& uuid) {
        for (const auto& service : services.Services) {
            auto found =
                Drain(service->GetCharacteristicsForUuidAsync(uuid, BluetoothCacheMode::Cached));
            if (!found.Characteristics.empty()) {
                return found.Characteristics.front();
            }
        }
        return nullptr;
    }

    void Advance(Duration step) {
        clock->Advance(step);
        loop->RunUntilIdle();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
    std::shared_ptr<registry::InMemoryRegistry> registry =
        std::make_shared<registry::InMemoryRegistry>();
    std::shared_ptr<SimBluetoothPlatform> sim;
    std::shared_ptr<SimPhone> phone;
};

}  // namespace plat::bluetooth::sim::testing
