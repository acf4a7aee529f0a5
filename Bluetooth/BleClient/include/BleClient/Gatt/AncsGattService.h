#pragma once

// The phone's notification center service: subscribes to its Notification Source and Data
// Source, fetches every added notification's attributes and its app's display name, joins
// answers the phone splits over many values, and raises each finished notification. Users
// also hear of removals, can act on a notification, and learn when the phone does not deliver.
//
// Threads. Characteristic events arrive on platform threads and are posted to the Bluetooth
// dispatcher, where all further work runs, serialised in arrival order by `_mutex`; added
// events wait for the throttle before they queue for the lock, so removals, answers and
// actions behind them are not held up. Events are raised on the Bluetooth dispatcher (or,
// for SubscriptionPrevented and NotificationsReset, on the base's dispatcher). One instance per
// container.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BleClient/Gatt/AncsAnswerAssembler.h"
#include "BleClient/Gatt/AncsNotification.h"
#include "BleClient/Gatt/AncsParser.h"
#include "BleClient/Gatt/BatchSemaphore.h"
#include "BleClient/Gatt/GattServiceBase.h"
#include "plat/TaskCompletionSource.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class IAncsService : public virtual IGattService {
public:
    [[nodiscard]] virtual plat::Event<const AncsNotification&>& NotificationAdded() = 0;
    [[nodiscard]] virtual plat::Event<std::uint32_t>& NotificationRemoved() = 0;
    // The characteristics were cleaned up: everything known is void.
    [[nodiscard]] virtual plat::Event<>& NotificationsReset() = 0;
    // Set up, but subscribing is not allowed.
    [[nodiscard]] virtual plat::Event<>& SubscriptionPrevented() = 0;
    // Subscribed, but no event came within WAIT_FOR_NOTIF_AFTER_RESET.
    [[nodiscard]] virtual plat::Event<>& PermissionTentative() = 0;
    // Allows the subscription and subscribes now when set up. Call on the Bluetooth
    // dispatcher.
    virtual void SubscribeNotifications() = 0;
    // Withdraws the permission for the next set-up; a subscription in place stays.
    virtual void PreventNotificationsSubscription() = 0;
    // The positive and negative actions; they return at once and run later.
    virtual void ActivateNotification(std::uint32_t notifId) = 0;
    virtual void DismissNotification(std::uint32_t notifId) = 0;
};

class AncsGattService final : public GattServiceBase, public IAncsService {
public:
    // The phone's answer to a command it rejects: ATT errors 0xA0 (unknown command) to 0xA3
    // (action failed).
    static constexpr std::int32_t E_BLUETOOTH_REMOTE_LOGIC_FAILURE =
        static_cast<std::int32_t>(0x806500A2U);
    static constexpr std::uint32_t REMOTE_LOGIC_FAILURE_FIRST = 0x806500A0U;
    static constexpr std::uint32_t REMOTE_LOGIC_FAILURE_LAST = 0x806500A3U;
    static const plat::Guid ANCS_SERVICE_UUID;
    static const plat::Guid NOTIFICATION_SOURCE_CHARACTERISTIC_UUID;
    static const plat::Guid CONTROL_POINT_CHARACTERISTIC_UUID;
    static const plat::Guid DATA_SOURCE_CHARACTERISTIC_UUID;
    static constexpr std::int32_t CONCURRENT_INCOMING_NOTIFS = 5;
    static constexpr std::int32_t MAX_WAIT_FOR_SEMAPHORE = 60000;
    static constexpr std::chrono::milliseconds WAIT_FOR_NOTIF_AFTER_RESET{1000};
    static constexpr const char* LOCK_NAME = "Bluetooth/BleClient/Gatt/AncsGattService";

    // Use Construct (or Create) so the service is registered.
    explicit AncsGattService(std::shared_ptr<IGattServiceContainer> serviceContainer);
    [[nodiscard]] static std::shared_ptr<AncsGattService> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<const AncsNotification&>& NotificationAdded() override {
        return _notificationAdded;
    }
    [[nodiscard]] plat::Event<std::uint32_t>& NotificationRemoved() override {
        return _notificationRemoved;
    }
    [[nodiscard]] plat::Event<>& NotificationsReset() override { return _notificationsReset; }
    [[nodiscard]] plat::Event<>& SubscriptionPrevented() override {
        return _subscriptionPrevented;
    }
    [[nodiscard]] plat::Event<>& PermissionTentative() override { return _permissionTentative; }
    void SubscribeNotifications() override;
    void PreventNotificationsSubscription() override;
    void ActivateNotification(std::uint32_t notifId) override;
    void DismissNotification(std::uint32_t notifId) override;
    void Dispose() override;

protected:
    [[nodiscard]] plat::Task<void> InitCharacteristics(
        const Characteristics& chars, plat::CancellationToken cancellationToken) override;
    void CleanupCharacteristics() override;

private:
    using CharacteristicPtr = std::shared_ptr<plat::bluetooth::IGattCharacteristic>;
    using FlagData = std::pair<AncsEventFlags, AncsCategoryId>;

    [[nodiscard]] std::shared_ptr<AncsGattService> Self();
    [[nodiscard]] CharacteristicPtr Require(const Characteristics& chars, const plat::Guid& uuid,
                                            bool needsNotify, const char* invalidText);
    void InitAppCache();
    void StartRegisterNotifCharac();
    [[nodiscard]] plat::Task<void> RegisterNotifCharac();
    [[nodiscard]] plat::Task<void> WriteNotifSourceDescriptor(
        plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue value);
    void OnNotificationSource(const plat::bluetooth::GattValueChangedEventArgs& args);
    void OnDataSource(const plat::bluetooth::GattValueChangedEventArgs& args);
    [[nodiscard]] plat::Task<void> HandleNotificationEvent(AncsParser::NotificationEventData event);
    [[nodiscard]] plat::Task<void> HandleNotificationEventLocked(
        AncsParser::NotificationEventData event);
    [[nodiscard]] plat::Task<bool> ThrottleIncomingEvents();
    [[nodiscard]] plat::Task<void> HandleDataSourceValueLocked(plat::bluetooth::Bytes value);
    [[nodiscard]] plat::Task<void> HandleDataSourceNotificationLocked(
        AncsParser::NotificationData parsed);
    void HandleDataSourceAppLocked(const AncsParser::AppData& parsed);
    void RaisePendingOf(const std::string& appId, const std::string& name);
    void InvokeAdded(const AncsNotification& notification);
    [[nodiscard]] plat::Task<void> WriteControlPointLocked(plat::bluetooth::Bytes buffer);
    void PerformAction(std::uint32_t notifId, bool positive);
    [[nodiscard]] plat::Task<void> PerformActionLocked(std::uint32_t notifId, bool positive);

    [[nodiscard]] std::optional<FlagData> FlagsOf(std::uint32_t notifId) const;
    void SetFlags(std::uint32_t notifId, FlagData data);
    void EraseFlags(std::uint32_t notifId);

    plat::Event<const AncsNotification&> _notificationAdded;
    plat::Event<std::uint32_t> _notificationRemoved;
    plat::Event<> _notificationsReset;
    plat::Event<> _subscriptionPrevented;
    plat::Event<> _permissionTentative;
    // The fields below live on the Bluetooth dispatcher.
    CharacteristicPtr _characNotifSource;
    CharacteristicPtr _characControlPoint;
    CharacteristicPtr _characDataSource;
    plat::EventToken _notifSourceToken{};
    plat::EventToken _dataSourceToken{};
    // Written on arrival of events and read under `_mutex`, from work that may resume on
    // another thread after the throttle: it has a lock of its own.
    mutable std::mutex _notifFlagMutex;
    std::map<std::uint32_t, FlagData> _notifFlagData;
    // An entry without a name: the name was requested and the answer is outstanding.
    std::map<std::string, std::optional<std::string>> _appNameCache;
    std::vector<AncsNotification> _pendingNotifications;
    Tasks::AsyncLock _mutex{LOCK_NAME};
    BatchSemaphore _notifProcessingSemaphore{CONCURRENT_INCOMING_NOTIFS};
    std::unique_ptr<plat::CancellationTokenSource> _cancellationToken;
    const AncsParser _parser{};
    // The bytes of an incomplete answer, kept for the next Data Source value.
    AncsAnswerAssembler _answers{_parser};
    bool _canSubscribe = false;
    plat::TaskCompletionSource<void> _gotNotificationsTaskSource;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
