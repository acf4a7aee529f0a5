#pragma once

// Where the session hands a pushed phone notification to script: the session calls
// OnPushNotifReceived, script listens to PushNotifReceived and gets the notification with its
// nulls replaced (PushNotification::ForScript).
//
// Owned by a shared_ptr. Threads: built on the thread whose SyncContext it keeps (the UI
// thread); OnPushNotifReceived may be called from any thread and raises the event posted
// there, not at all while IsInvocable is false. A handler's failure is logged and dropped.

#include <functional>
#include <memory>

#include <plat/Event.h>
#include <plat/SyncContext.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"

namespace LinkdeckPwa::WebObjects {

using PushNotifReceivedDelegate = std::function<void(std::shared_ptr<Push::PushNotification> notif)>;

class IPushNotifListener {
public:
    IPushNotifListener() = default;
    IPushNotifListener(const IPushNotifListener&) = delete;
    IPushNotifListener& operator=(const IPushNotifListener&) = delete;
    virtual ~IPushNotifListener() = default;

    virtual void OnPushNotifReceived(std::shared_ptr<Push::PushNotification> notif) = 0;
};

class PushNotifListener final : public IPushNotifListener,
                                public CommonComponent::Subscribable,
                                public std::enable_shared_from_this<PushNotifListener> {
public:
    // Throws plat::InvalidOperationException without a current SyncContext.
    PushNotifListener();

    plat::EventToken add_PushNotifReceived(PushNotifReceivedDelegate handler) {
        return received_.Add(std::move(handler));
    }
    void remove_PushNotifReceived(plat::EventToken token) { received_.Remove(token); }

    void OnPushNotifReceived(std::shared_ptr<Push::PushNotification> notif) override;

private:
    const std::shared_ptr<plat::SyncContext> _syncContext;
    plat::Event<std::shared_ptr<Push::PushNotification>> received_;
};

}  // namespace LinkdeckPwa::WebObjects
