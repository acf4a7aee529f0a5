#pragma once

// The battery saver's state. Components reach the process's power manager through
// `PowerManager::Current()`, which tests replace. EnergySaverStatusChanged is raised on the
// layer's own thread, never inside the caller's call.

#include <cstdint>
#include <memory>
#include <mutex>

#include <plat/Event.h>
#include <plat/EventLoop.h>

namespace plat::appmodel {

enum class EnergySaverStatus : std::int32_t {
    Disabled = 0,  // the device has no battery saver (or it cannot be switched on)
    Off = 1,
    On = 2,
};

class IPowerManager {
public:
    IPowerManager() = default;
    IPowerManager(const IPowerManager&) = delete;
    IPowerManager& operator=(const IPowerManager&) = delete;
    virtual ~IPowerManager() = default;

    [[nodiscard]] virtual EnergySaverStatus Status() = 0;
    [[nodiscard]] virtual Event<>& EnergySaverStatusChanged() = 0;
};

// Linux desktops have no battery saver the app can read: always Disabled, never raised.
class LinuxPowerManager final : public IPowerManager {
public:
    [[nodiscard]] EnergySaverStatus Status() override { return EnergySaverStatus::Disabled; }
    [[nodiscard]] Event<>& EnergySaverStatusChanged() override { return changed_; }

private:
    Event<> changed_;
};

// A status the test sets; each change is raised on the manager's own thread. Counts reads.
// Thread-safe.
class InMemoryPowerManager final : public IPowerManager {
public:
    InMemoryPowerManager();
    ~InMemoryPowerManager() override;

    [[nodiscard]] EnergySaverStatus Status() override;
    [[nodiscard]] Event<>& EnergySaverStatusChanged() override { return changed_; }

    // Stores `status` and raises EnergySaverStatusChanged from the manager's thread.
    void SetEnergySaverStatus(EnergySaverStatus status);
    [[nodiscard]] std::size_t StatusReads() const;

private:
    mutable std::mutex mutex_;
    EnergySaverStatus status_ = EnergySaverStatus::Off;
    std::size_t reads_ = 0;
    Event<> changed_;
    std::unique_ptr<EventLoop> thread_;
};

class PowerManager {
public:
    PowerManager() = delete;
    // The process's power manager; a LinuxPowerManager until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<IPowerManager> Current();
    // Installs `manager` (null: a fresh LinuxPowerManager) and returns the one it replaced.
    static std::shared_ptr<IPowerManager> SetCurrent(std::shared_ptr<IPowerManager> manager);
};

}  // namespace plat::appmodel
