#pragma once

// Stand-ins the pairing tests share: a device enumeration whose watchers the test drives by
// hand, a pairing watcher with a settable list, and a log that counts lines.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/devices/DeviceEnumeration.h"

namespace Brindlewave::Bluetooth::Pairing::Testing {

// Lines whose text (or private value) holds `text`.
inline std::size_t CountLogged(const Brindlewave::Testing::ScopedRecordingLogger& log,
                               const std::string& text) {
    std::size_t count = 0;
    for (const auto& line : log->Lines()) {
        const auto& shown = line.is_private ? line.pii : line.line;
        count += (shown.find(text) != std::string::npos || line.line.find(text) != std::string::npos)
                     ? 1
                     : 0;
    }
    return count;
}

// Drains the loop until `done` holds; the work may also hop through the thread pool, so the
// loop is drained again until the deadline.
template <typename Predicate>
bool PumpUntil(plat::ManualLoop& loop, Predicate done,
               std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (loop.RunUntilIdle() == 0) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::yield();
        }
    }
    return true;
}

// Lets simulated time pass, 10 ms whenever the loop is idle, until `done` holds or `limit`
// has passed. The simulator completes its answers through the thread pool, and stepping only
// while idle lets that work land before much simulated time has gone by.
template <typename Predicate>
bool PassTime(plat::ManualLoop& loop, plat::ManualClock& clock, plat::Duration limit,
              Predicate done) {
    plat::Duration passed{};
    return PumpUntil(loop, [&] {
        if (done() || passed >= limit) {
            return true;
        }
        clock.Advance(std::chrono::milliseconds(10));
        passed += std::chrono::milliseconds(10);
        return false;
    });
}

// A platform watcher whose events and status the test sets.
class ManualDeviceWatcher final : public plat::devices::IDeviceWatcher {
public:
    plat::devices::DeviceWatcherStatus status = plat::devices::DeviceWatcherStatus::Created;
    int stops = 0;

    plat::devices::DeviceWatcherStatus Status() const override { return status; }
    void Start() override { status = plat::devices::DeviceWatcherStatus::Started; }
    void Stop() override {
        ++stops;
        status = plat::devices::DeviceWatcherStatus::Stopping;
    }
    plat::Event<const plat::devices::DeviceInformation&>& Added() override { return added; }
    plat::Event<const plat::devices::DeviceInformationUpdate&>& Updated() override { return updated; }
    plat::Event<const plat::devices::DeviceInformationUpdate&>& Removed() override { return removed; }
    plat::Event<>& EnumerationCompleted() override { return completed; }
    plat::Event<>& Stopped() override { return stopped; }

    // Ends the pass as the platform does.
    void CompleteEnumeration() {
        status = plat::devices::DeviceWatcherStatus::EnumerationCompleted;
        completed.Raise();
    }
    void ReportStopped() {
        status = plat::devices::DeviceWatcherStatus::Stopped;
        stopped.Raise();
    }

    plat::Event<const plat::devices::DeviceInformation&> added;
    plat::Event<const plat::devices::DeviceInformationUpdate&> updated;
    plat::Event<const plat::devices::DeviceInformationUpdate&> removed;
    plat::Event<> completed;
    plat::Event<> stopped;
};

// Hands out manual watchers and remembers what was asked.
class ManualEnumeration final : public plat::devices::IDeviceEnumeration {
public:
    std::vector<std::shared_ptr<ManualDeviceWatcher>> watchers;
    std::vector<std::string> selectors;
    std::vector<plat::devices::PropertyNames> properties;
    bool refuseWatchers = false;

    plat::Task<std::optional<plat::devices::DeviceInformationCollection>> FindAllAsync(
        std::string, plat::devices::PropertyNames) override {
        throw plat::NotSupportedException("not in these tests");
    }
    plat::Task<plat::devices::DeviceInformation> CreateFromIdAsync(
        std::string, plat::devices::PropertyNames) override {
        throw plat::NotSupportedException("not in these tests");
    }
    std::shared_ptr<plat::devices::IDeviceWatcher> CreateWatcher(
        std::string selector, plat::devices::PropertyNames additional,
        std::optional<plat::devices::DeviceInformationKind>) override {
        if (refuseWatchers) {
            throw plat::ArgumentException("bad selector", "selector", nullptr);
        }
        selectors.push_back(std::move(selector));
        properties.push_back(std::move(additional));
        watchers.push_back(std::make_shared<ManualDeviceWatcher>());
        return watchers.back();
    }
    [[nodiscard]] ManualDeviceWatcher& Current() const { return *watchers.back(); }
};

// A pairing watcher whose published list the test replaces.
class ListedDevices final : public IPairingDeviceWatcher {
public:
    plat::Event<>& SearchCompleted() override { return searchCompleted; }
    plat::Event<>& DevicesChanged() override { return devicesChanged; }
    PairingDeviceList GetDevices() override { return devices; }
    plat::Task<void> StartSearch() override { return plat::CompletedTask(); }
    plat::Task<void> StopSearch() override { return plat::CompletedTask(); }

    void Publish(PairingDeviceList list) {
        devices = std::move(list);
        devicesChanged.Raise();
    }

    PairingDeviceList devices;
    plat::Event<> searchCompleted;
    plat::Event<> devicesChanged;
};

inline std::shared_ptr<PairingDeviceInfo> Candidate(std::string id, std::string name,
                                                    bool paired = false,
                                                    BluetoothType type = BluetoothType::CLASSIC) {
    auto info = std::make_shared<PairingDeviceInfo>();
    info->Id = std::move(id);
    info->Name = std::move(name);
    info->Paired = paired;
    info->Type = type;
    return info;
}

}  // namespace Brindlewave::Bluetooth::Pairing::Testing
