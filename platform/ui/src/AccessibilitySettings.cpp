/*
 * Shares one process-wide high-contrast flag between AccessibilitySettings objects and tells them
 * when it changes. Each object owns an Entry holding its event, while the shared state keeps only
 * weak pointers, so registration does not keep an entry alive. A change collects the live entries
 * under the lock and raises their events later from a pool thread.
 */
#include "plat/ui/AccessibilitySettings.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "plat/ThreadPool.h"

namespace plat::ui {

struct AccessibilitySettings::Entry {
    Event<> changed;
};

namespace {

struct SystemSetting {
    std::mutex mutex;
    bool highContrast = false;
    std::vector<std::weak_ptr<AccessibilitySettings::Entry>> entries;
};

SystemSetting& System() {
    static SystemSetting setting;
    return setting;
}

}  // namespace

AccessibilitySettings::AccessibilitySettings() : entry_(std::make_shared<Entry>()) {
    auto& system = System();
    std::lock_guard lock(system.mutex);
    // Dead entries are dropped on each construction, so the list does not keep growing as objects
    // come and go.
    std::erase_if(system.entries, [](const auto& weak) { return weak.expired(); });
    system.entries.push_back(entry_);
}

bool AccessibilitySettings::HighContrast() const {
    auto& system = System();
    std::lock_guard lock(system.mutex);
    return system.highContrast;
}

Event<>& AccessibilitySettings::HighContrastChanged() noexcept { return entry_->changed; }

void AccessibilitySettings::SetSystemHighContrast(bool on) {
    // Strong pointers keep the entries alive until the posted item has run. Handlers run without
    // the mutex, so they can call HighContrast(), which takes it.
    std::vector<std::shared_ptr<Entry>> live;
    {
        auto& system = System();
        std::lock_guard lock(system.mutex);
        if (system.highContrast == on) {
            return;
        }
        system.highContrast = on;
        for (const auto& weak : system.entries) {
            if (auto entry = weak.lock()) {
                live.push_back(std::move(entry));
            }
        }
    }
    // One item raises them all, in the order the objects were made.
    (void)ThreadPool::Default()->TryPost([live = std::move(live)] {
        for (const auto& entry : live) {
            entry->changed.Raise();
        }
    });
}

}  // namespace plat::ui
