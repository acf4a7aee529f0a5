#pragma once

// Sets the number or text of the app's taskbar badge for script, and tells native listeners
// (the tray icon) the new count.
//
// Owned by a shared_ptr. Threads: built on the thread whose SyncContext it keeps (the UI
// thread); the setters return at once and the badge update, then the count event, run there in
// posting order. The event is not raised while IsInvocable is false. A badge update that fails
// is reported under "Webview" and does not stop the event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/notifications/ToastPlatform.h>

#include "Common/CommonComponent/ISubscribable.h"

namespace LinkdeckPwa::WebObjects {

class NotificationCountUpdater;

using NotificationCountUpdateDelegate =
    std::function<void(std::shared_ptr<NotificationCountUpdater> sender, std::int32_t count)>;

class NotificationCountUpdater final
    : public CommonComponent::Subscribable,
      public std::enable_shared_from_this<NotificationCountUpdater> {
public:
    // The process's notification platform. Throws plat::InvalidOperationException without a
    // current SyncContext.
    NotificationCountUpdater();
    explicit NotificationCountUpdater(std::shared_ptr<plat::notifications::IToastPlatform> platform);

    plat::EventToken add_NotificationCountUpdate(NotificationCountUpdateDelegate handler) {
        return countUpdate_.Add(std::move(handler));
    }
    void remove_NotificationCountUpdate(plat::EventToken token) { countUpdate_.Remove(token); }

    // The same as SetNumber.
    void SetBadgeNumber(std::int32_t number) { SetNumber(number); }
    // Updates the badge only.
    void SetBadgeValue(std::string value);
    // The badge to the decimal text, then NotificationCountUpdate(this, newNumber).
    void SetNumber(std::int32_t newNumber);

private:
    void UpdateBadge(const std::string& value);

    const std::shared_ptr<plat::notifications::IToastPlatform> platform_;
    const std::shared_ptr<plat::SyncContext> _syncContext;
    plat::Event<std::shared_ptr<NotificationCountUpdater>, std::int32_t> countUpdate_;
};

}  // namespace LinkdeckPwa::WebObjects
