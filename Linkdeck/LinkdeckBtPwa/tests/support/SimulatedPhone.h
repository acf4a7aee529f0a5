/*
 * Builds a simulated Bluetooth platform, adds one phone with both a classic and a low-energy
 * address, and installs the platform for as long as the struct lives. Tests reach the platform and
 * the phone through the public members.
 */
#pragma once

// The simulator with the one phone the Bluetooth web objects' tests talk to, on the clock and
// event context the test gives.

#include <cstdint>
#include <memory>
#include <utility>

#include "plat/Clock.h"
#include "plat/SyncContext.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/registry/InMemoryRegistry.h"

namespace LinkdeckBtPwa::Testing {

struct SimulatedPhone {
    static constexpr std::uint64_t kClassic = 0xA4C3F0112233ULL;
    static constexpr std::uint64_t kLe = 0x5D2E11445566ULL;
    static constexpr const char* kClassicName = "Pixel Classic";

    SimulatedPhone(std::shared_ptr<plat::IClock> clock, std::shared_ptr<plat::SyncContext> context,
                   std::shared_ptr<plat::registry::InMemoryRegistry> registry = nullptr) {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = std::move(clock);
        options.Context = std::move(context);
        options.Registry = std::move(registry);
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = kClassic;
        config.LeAddress = kLe;
        config.ClassicName = kClassicName;
        config.LeName = "Pixel LE";
        phone = sim->AddPhone(config);
        // Installed last, so the phone is already there when the platform comes into use.
        installation = sim->Install();
    }

    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    // Declared last and so destroyed first: the installation ends while the phone and the platform
    // are still held.
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
};

}  // namespace LinkdeckBtPwa::Testing
