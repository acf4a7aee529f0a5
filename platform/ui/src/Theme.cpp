/*
 * Tells theme listeners on different threads about a theme change. Each listener registers an
 * Entry with its event and the SyncContext of the thread that made it, and ReportChange posts one
 * raise to each live entry's context. The shared list holds weak pointers, so it does not keep
 * entries alive.
 */
#include "plat/ui/Theme.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "plat/Exception.h"

namespace plat::ui {

struct ThemeListener::Entry {
    std::shared_ptr<SyncContext> context;
    Event<> changed;
};

namespace {
struct Listeners {
    std::mutex mutex;
    std::vector<std::weak_ptr<ThemeListener::Entry>> entries;
};
Listeners& All() {
    static Listeners listeners;
    return listeners;
}
}  // namespace

Application& Application::Current() {
    static Application application;
    return application;
}

ThemeListener::ThemeListener() : entry_(std::make_shared<Entry>()) {
    entry_->context = SyncContext::Current();
    // Checked before registration, so a failed listener leaves nothing in the list.
    if (!entry_->context) {
        throw InvalidOperationException("A theme listener needs a thread with a SyncContext.");
    }
    auto& all = All();
    std::lock_guard lock(all.mutex);
    std::erase_if(all.entries, [](const auto& weak) { return weak.expired(); });
    all.entries.push_back(entry_);
}

Event<>& ThemeListener::ThemeChanged() noexcept {
    return entry_->changed;
}

void ThemeListener::ReportChange() {
    // Posting happens after the lock is released. Each posted item holds its entry, so the event
    // outlives a listener destroyed in the meantime.
    std::vector<std::shared_ptr<Entry>> live;
    {
        auto& all = All();
        std::lock_guard lock(all.mutex);
        for (const auto& weak : all.entries) {
            if (auto entry = weak.lock()) {
                live.push_back(std::move(entry));
            }
        }
    }
    for (const auto& entry : live) {
        (void)entry->context->TryPost([entry] { entry->changed.Raise(); });
    }
}

}  // namespace plat::ui
