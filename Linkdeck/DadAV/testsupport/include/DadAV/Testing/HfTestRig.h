#pragma once

// The simulated phone as the hands-free classes see it, on a test-driven loop and clock: the
// Bluetooth simulator with one phone, the phone-line simulator over the same device store
// with the phone attached (its transport device follows the classic link), the hands-free thread running its posts inline, and a
// recorder of events in the order they were raised. Platform answers and events arrive when
// the test drains the loop; simulated time passes only through Advance.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DadAV/Testing/HfTestSupport.h"
#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/SyncContext.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV::Testing {

// Events in the order they were raised, from any thread.
class EventRecorder {
public:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    [[nodiscard]] std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    [[nodiscard]] std::size_t Count(std::string_view event) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class HfTestRig {
public:
    static constexpr std::uint64_t kClassic = 0xA4C3F0112233ULL;
    static constexpr std::uint64_t kLe = 0x5D2E11445566ULL;

    HfTestRig() {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop;
        bluetooth = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = kClassic;
        config.LeAddress = kLe;
        config.ClassicName = "Pixel Classic";
        config.LeName = "Pixel LE";
        containerId = config.ContainerId;
        phone = bluetooth->AddPhone(config);
        installation = bluetooth->Install();
        phoneLine = plat::phoneline::sim::SimPhoneLinePlatform::Create({loop, bluetooth->Store(), clock});
        transportDeviceId = phoneLine->AttachPhone(phone);
    }

    [[nodiscard]] std::string ClassicId() const {
        return phone->DeviceId(plat::bluetooth::BluetoothTransport::Classic);
    }

    void Drain() { loop->RunUntilIdle(); }
    void Advance(plat::Duration step) {
        clock->Advance(step);
        loop->RunUntilIdle();
    }

    // First: the hands-free thread must be set up before anything posts to it.
    InlineHfThreading threading;
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> bluetooth;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> phoneLine;
    plat::Guid containerId;
    std::string transportDeviceId;
    EventRecorder events;
    // The test thread is the loop's: awaits in the code under test come back to it, so the
    // whole run stays on this thread and in order.
    plat::SyncContextScope onLoop{loop};
};

}  // namespace DadAV::Testing
