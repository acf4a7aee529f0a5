#pragma once

// The notification platform of this system on Linux: it keeps what the app would show (toasts
// per target with every option, the histories, the collections, the badge) in memory, and lets
// tests inject failures and dismiss toasts.
//
// Thread-safe. `Dismissed` is raised on the platform's own thread; `Changed` (a test control)
// inline, on the thread whose call changed the record, after the platform's lock is released.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/EventLoop.h"
#include "plat/Task.h"
#include "plat/notifications/ToastPlatform.h"

namespace plat::notifications {

// The operations a test can make fail.
enum class ToastOperation : std::int32_t {
    Show,
    HistoryRemove,
    HistoryClear,
    GetCollectionNotifier,
    GetCollectionHistory,
    FindCollection,
    SaveCollection,
    RemoveCollection,
    RemoveAllCollections,
    UpdateBadge,
};

// One toast as it was shown.
struct ShownToast {
    std::string collectionId;  // "" for the app's own notifier
    std::string tag;
    std::string xml;
    bool suppressPopup = false;
    std::optional<WallTime> expiration;
    std::int32_t threadNumber = 0;  // plat::CurrentThreadNumber() of the showing call
};

class InMemoryToastPlatform final : public IToastPlatform {
public:
    InMemoryToastPlatform();
    ~InMemoryToastPlatform() override;

    [[nodiscard]] std::shared_ptr<IToastNotifier> CreateToastNotifier() override;
    [[nodiscard]] std::shared_ptr<IToastNotificationHistory> History() override;
    [[nodiscard]] std::shared_ptr<IToastNotificationManagerForUser> GetDefault() override;
    [[nodiscard]] std::shared_ptr<IBadgeUpdater> CreateBadgeUpdaterForApplication() override;

    // Test controls.

    // Every toast shown, in order.
    [[nodiscard]] std::vector<ShownToast> Shown() const;
    // The tags in the history of the app ("") or of a collection, in the order shown.
    [[nodiscard]] std::vector<std::string> HistoryTags(const std::string& collectionId = {}) const;
    // The toast of that tag in the app's ("") or a collection's history, or null.
    [[nodiscard]] std::shared_ptr<ToastNotification> Find(const std::string& tag,
                                                          const std::string& collectionId = {}) const;
    [[nodiscard]] std::vector<ToastCollection> Collections() const;
    // The "value" of the last badge, and how many updates arrived.
    [[nodiscard]] std::optional<std::string> BadgeValue() const;
    [[nodiscard]] std::size_t BadgeUpdates() const;

    // The next call of `operation` throws PlatformException with `hresult`.
    void FailNext(ToastOperation operation, std::int32_t hresult);
    // The next call of `operation`, one of the asynchronous lookups and collection changes, does
    // its work at once but completes only at ReleaseHeld, from the platform's thread.
    void HoldNext(ToastOperation operation);
    void ReleaseHeld();
    // Raises Dismissed of the toast with `tag` (in the app's ("") or a collection's history)
    // on the platform's thread. Completes, there, after the handlers ran: true, or false when
    // no such toast is in that history; faulted with a handler's failure.
    [[nodiscard]] Task<bool> Dismiss(const std::string& tag, ToastDismissalReason reason,
                                     const std::string& collectionId = {});
    // Raised after every change of the record.
    [[nodiscard]] Event<>& Changed() noexcept;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<EventLoop> thread_;
};

}  // namespace plat::notifications
