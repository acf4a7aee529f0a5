#pragma once

// Which phone the page has made active, for the native side (the tray icon follows it).
// Subscribers of ActiveDeviceChanged read ActiveDevice and IsIos. Safe from any thread; the
// event is raised on the caller's.

#include <mutex>
#include <optional>

#include <plat/Event.h>

#include "LinkdeckPwa/WebObjects/App/VoidDelegate.h"

namespace LinkdeckPwa::WebObjects {

class ActiveDeviceIndicator final {
public:
    // Stores both and raises ActiveDeviceChanged to every subscriber.
    void SetActiveDevice(bool active, bool isIos);

    [[nodiscard]] bool ActiveDevice() const;
    void ActiveDevice(bool active);
    [[nodiscard]] std::optional<bool> IsIos() const;
    void IsIos(std::optional<bool> isIos);

    plat::EventToken add_ActiveDeviceChanged(App::VoidDelegate handler) { return changed_.Add(std::move(handler)); }
    void remove_ActiveDeviceChanged(plat::EventToken token) { changed_.Remove(token); }

private:
    mutable std::mutex mutex_;  // never held while raising
    bool activeDevice_ = false;
    std::optional<bool> isIos_;
    plat::Event<> changed_;
};

}  // namespace LinkdeckPwa::WebObjects
