#pragma once

// Script's side of the parked push payloads: script drains them, sets how long they stay
// valid, and hears OnPushNotificationDataReady when the session parked one while the window is
// open. The session reads the validity for the toasts it shows.
//
// Owned by a shared_ptr. Threads: built on the thread whose SyncContext it keeps; the drain is
// posted there. DispatchOnPushNotificationDataReady raises on the caller's thread, not at all
// while IsInvocable is false.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/Task.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"

namespace LinkdeckPwa::WebObjects::Push {

using PostInitPushNotifDelegate = std::function<void()>;

class IPushNotificationDataHandler {
public:
    IPushNotificationDataHandler() = default;
    IPushNotificationDataHandler(const IPushNotificationDataHandler&) = delete;
    IPushNotificationDataHandler& operator=(const IPushNotificationDataHandler&) = delete;
    virtual ~IPushNotificationDataHandler() = default;

    // How long parked data stays valid, in whole milliseconds.
    [[nodiscard]] virtual std::int64_t GetPushNotificationDataExpiration() const = 0;
    virtual void DispatchOnPushNotificationDataReady() = 0;
};

class PushNotificationDataHandler final
    : public IPushNotificationDataHandler,
      public CommonComponent::Subscribable,
      public std::enable_shared_from_this<PushNotificationDataHandler> {
public:
    static constexpr double kDefaultExpireTimeMinutes = 3.0;

    // Throws plat::InvalidOperationException without a current SyncContext.
    PushNotificationDataHandler();

    plat::EventToken add_OnPushNotificationDataReady(PostInitPushNotifDelegate handler) {
        return ready_.Add(std::move(handler));
    }
    // Every parked payload, oldest first; they are gone from the store afterwards.
    [[nodiscard]] plat::Task<PushNotificationDataPairList> DequeuePendingPushNotificationDataPairs();
    void remove_OnPushNotificationDataReady(plat::EventToken token) { ready_.Remove(token); }
    void SetExpireTimeMinutes(double expireTimeMinutes);

    [[nodiscard]] std::int64_t GetPushNotificationDataExpiration() const override;
    void DispatchOnPushNotificationDataReady() override;

private:
    const std::shared_ptr<plat::SyncContext> _syncContext;
    std::atomic<double> expireTimeMinutes_{kDefaultExpireTimeMinutes};
    plat::Event<> ready_;
};

}  // namespace LinkdeckPwa::WebObjects::Push
