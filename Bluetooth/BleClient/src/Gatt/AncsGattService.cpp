/*
 * Turns events on the Notification Source into complete notifications by writing requests to the
 * Control Point and assembling the answers that arrive in pieces on the Data Source. An added
 * event takes a slot of _notifProcessingSemaphore before its attributes are requested; the slot
 * goes back when the notification is raised, found removed or refused by the phone. App names are
 * requested separately and cached, so a notification can wait in _pendingNotifications for its
 * name. Methods ending in Locked expect _mutex to be held. _notifFlagData has its own mutex,
 * because events change it before they queue for _mutex.
 */
#include "BleClient/Gatt/AncsGattService.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/GattUtils.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "DispatcherCalls.h"
#include "FailureKinds.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using plat::bluetooth::Bytes;
using plat::bluetooth::GattCharacteristicProperties;
using plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue;
using plat::bluetooth::GattCommunicationStatus;
using Tasks::TaskCancellationExtensions;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

// The four UUIDs are fixed by the ANCS protocol. InitCharacteristics looks the characteristics up
// by exact match, so a changed digit makes set-up throw FailedToInitCharacteristics.
const plat::Guid AncsGattService::ANCS_SERVICE_UUID =
    plat::Guid::Parse("7905F431-B5CE-4E99-A40F-4B1E122D00D0");
const plat::Guid AncsGattService::NOTIFICATION_SOURCE_CHARACTERISTIC_UUID =
    plat::Guid::Parse("9FBF120D-6301-42D9-8C58-25E699A21DBD");
const plat::Guid AncsGattService::CONTROL_POINT_CHARACTERISTIC_UUID =
    plat::Guid::Parse("69D1D8F3-45E1-49A8-9821-9BBDFDAAD9D9");
const plat::Guid AncsGattService::DATA_SOURCE_CHARACTERISTIC_UUID =
    plat::Guid::Parse("22EAC6E9-24D6-4BB5-BE44-B36ACE7C7BFB");

namespace {

const char* Bool(bool value) {
    return value ? "True" : "False";
}

// The phone declined the command (unknown or invalid command, invalid parameter, failed
// action), as opposed to a link that failed.
bool IsRemoteLogicFailure(const std::exception_ptr& failure) {
    // Rethrowing is the way to get at the type behind an exception_ptr; nothing escapes, as the
    // last handler answers false for every other type.
    try {
        std::rethrow_exception(failure);
    } catch (const plat::Exception& e) {
        // Failure HRESULTs have the top bit set and are negative as signed numbers, so the range
        // is compared on the unsigned value.
        const auto code = static_cast<std::uint32_t>(e.HResult());
        return code >= AncsGattService::REMOTE_LOGIC_FAILURE_FIRST &&
               code <= AncsGattService::REMOTE_LOGIC_FAILURE_LAST;
    } catch (...) {
        return false;
    }
}

// Splits the time into a calendar day and the time within that day. The floor matters before 1970:
// one second before the epoch gives day 1969-12-31 and 23:59:59, where rounding towards zero would
// give 1970-01-01 and a negative clock.
std::string FormatTime(AncsTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{time - days};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

}  // namespace

// The token source exists from construction on, so the methods that read its token have one even
// before InitCharacteristics puts a new source in its place.
AncsGattService::AncsGattService(std::shared_ptr<IGattServiceContainer> serviceContainer)
    : GattServiceBase("AncsGattService", std::move(serviceContainer), ANCS_SERVICE_UUID, true),
      _cancellationToken(std::make_unique<plat::CancellationTokenSource>()) {
    InitAppCache();
}

std::shared_ptr<AncsGattService> AncsGattService::Create(plat::ioc::Resolver& resolver) {
    return Construct<AncsGattService>(
        resolver.Component<IGattServiceContainer>("serviceContainer"));
}

// Needs the object to be owned by a shared_ptr already, so it can't be called from the
// constructor. Coroutines here keep the result in a local so that the service outlives their
// suspensions.
std::shared_ptr<AncsGattService> AncsGattService::Self() {
    return std::static_pointer_cast<AncsGattService>(shared_from_this());
}

// An app id has three states in the cache: absent means its name was never requested, an entry
// without a value means the request is out, and an entry with a value is the name to show. The two
// ids seeded here start in the last state, so no request is sent for them.
void AncsGattService::InitAppCache() {
    _appNameCache.clear();
    _appNameCache.emplace("com.apple.followup", "Settings");
    _appNameCache.emplace("com.apple.ScreenTimeNotifications", "Screen Time");
}

// Hands out a copy, so callers hold no reference into the map after the lock is gone. A missing
// entry is how the other methods learn that a notification was removed while its details were
// still being fetched.
std::optional<AncsGattService::FlagData> AncsGattService::FlagsOf(std::uint32_t notifId) const {
    std::lock_guard lock(_notifFlagMutex);
    const auto found = _notifFlagData.find(notifId);
    if (found == _notifFlagData.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A repeated id overwrites the earlier flags and category, so the latest added event counts.
void AncsGattService::SetFlags(std::uint32_t notifId, FlagData data) {
    std::lock_guard lock(_notifFlagMutex);
    _notifFlagData[notifId] = data;
}

void AncsGattService::EraseFlags(std::uint32_t notifId) {
    std::lock_guard lock(_notifFlagMutex);
    _notifFlagData.erase(notifId);
}

// ---- Set-up and clean-up ----

AncsGattService::CharacteristicPtr AncsGattService::Require(const Characteristics& chars,
                                                            const plat::Guid& uuid,
                                                            bool needsNotify,
                                                            const char* invalidText) {
    // The Notify property is asked for where values are pushed to us; the control point is only
    // written, so its caller passes false. The exception ends set-up, with the reason left in the
    // log.
    auto found = GattUtils::FindSingle(chars, uuid);
    if (!found || (needsNotify && !plat::bluetooth::HasFlag(found->CharacteristicProperties(),
                                                            GattCharacteristicProperties::Notify))) {
        Logger::Log(level_enum::err, invalidText, "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    return found;
}

// Prepares the state for a new connection, finds the three characteristics and subscribes to the
// Data Source. The Notification Source subscription is started but not awaited, so this method
// finishes without waiting for the phone's first event.
plat::Task<void> AncsGattService::InitCharacteristics(const Characteristics& chars,
                                                      plat::CancellationToken) {
    auto self = Self();
    Logger::Log("Started", "InitCharacteristics");
    // Cancelling the old source ends a RegisterNotifCharac still waiting from an earlier set-up;
    // without it, that run could report on a connection that is gone.
    if (_cancellationToken) {
        _cancellationToken->Cancel();
    }
    _cancellationToken = std::make_unique<plat::CancellationTokenSource>();
    // Has to be replaced before StartRegisterNotifCharac runs. A source completed by an earlier
    // connection would make RegisterNotifCharac skip the subscription and report the service ready
    // at once.
    _gotNotificationsTaskSource = plat::TaskCompletionSource<void>();
    _notifProcessingSemaphore.Reset();

    _characControlPoint =
        Require(chars, CONTROL_POINT_CHARACTERISTIC_UUID, false, "Invalid control characteristic");
    _characDataSource =
        Require(chars, DATA_SOURCE_CHARACTERISTIC_UUID, true, "Invalid data characteristic");
    // The characteristic holds the handlers and the service holds the characteristic, so a strong
    // capture would form a cycle and keep the service alive until the handlers are removed.
    std::weak_ptr<AncsGattService> weak = self;
    _dataSourceToken = _characDataSource->ValueChanged().Add(
        [weak](const plat::bluetooth::GattValueChangedEventArgs& args) {
            if (const auto service = weak.lock()) {
                service->OnDataSource(args);
            }
        });
    _characNotifSource = Require(chars, NOTIFICATION_SOURCE_CHARACTERISTIC_UUID, true,
                                 "Invalid notif characteristic");
    _notifSourceToken = _characNotifSource->ValueChanged().Add(
        [weak](const plat::bluetooth::GattValueChangedEventArgs& args) {
            if (const auto service = weak.lock()) {
                service->OnNotificationSource(args);
            }
        });

    // The Data Source is subscribed before the Notification Source. The first event already leads
    // to a request, and its answer would be lost if nobody listened for it yet.
    const auto status = co_await detail::OnCallerContext(
        _characDataSource->WriteClientCharacteristicConfigurationDescriptorAsync(
            GattClientCharacteristicConfigurationDescriptorValue::Notify));
    if (status != GattCommunicationStatus::Success) {
        Logger::Log(level_enum::err, "couldn't register for notify data source",
                    "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    Logger::Log(fmt::format("canSubscribe={}", Bool(_canSubscribe)), "InitCharacteristics");
    // While subscribing is prevented the characteristics stay ready, and a later
    // SubscribeNotifications starts the registration from there.
    if (_canSubscribe) {
        StartRegisterNotifCharac();
    } else {
        _subscriptionPrevented.Raise();
    }
    Logger::Log("Finished", "InitCharacteristics");
}

// Undoes InitCharacteristics. Waiting work is cancelled first, then the handlers come off while
// the characteristic pointers are still set, and only then are the pointers dropped, since Remove
// needs them.
void AncsGattService::CleanupCharacteristics() {
    Logger::LogFunction("CleanupCharacteristics");
    if (_cancellationToken) {
        _cancellationToken->Cancel();
    }
    _mutex.CancelAll();
    if (_characNotifSource) {
        _characNotifSource->ValueChanged().Remove(_notifSourceToken);
    }
    if (_characDataSource) {
        _characDataSource->ValueChanged().Remove(_dataSourceToken);
    }
    _characControlPoint.reset();
    _characDataSource.reset();
    _characNotifSource.reset();
    // A half-received answer must not be joined to the first bytes of the next connection.
    _answers.Reset();
    _pendingNotifications.clear();
    // Goes together with clearing the pending list: an entry still marked as requested would make
    // later notifications of that app wait for an answer that died with the old connection.
    InitAppCache();
    _notificationsReset.Raise();
}

// The token is cancelled before the semaphore is disposed, so that waits in ThrottleIncomingEvents
// see their cancellation first.
void AncsGattService::Dispose() {
    Logger::LogFunction("Dispose");
    GattServiceBase::Dispose();
    if (_cancellationToken) {
        _cancellationToken->Cancel();
    }
    _notifProcessingSemaphore.Dispose();
}

// ---- Subscription ----

void AncsGattService::SubscribeNotifications() {
    Logger::LogFunction("SubscribeNotifications");
    // Before set-up has found the characteristic there is nothing to register; the flag set below
    // then makes InitCharacteristics start the registration itself.
    if (_characNotifSource) {
        StartRegisterNotifCharac();
    }
    _canSubscribe = true;
}

void AncsGattService::PreventNotificationsSubscription() {
    Logger::LogFunction("PreventNotificationsSubscription");
    // Takes effect at the next InitCharacteristics. A subscription already made or under way is
    // left as it is.
    _canSubscribe = false;
}

void AncsGattService::StartRegisterNotifCharac() {
    BtThreading::ObserveFireAndForget(RegisterNotifCharac());
}

// A status other than success is logged and not thrown. RegisterNotifCharac notices the missing
// subscription anyway, because no event arrives before its timeout.
plat::Task<void> AncsGattService::WriteNotifSourceDescriptor(
    GattClientCharacteristicConfigurationDescriptorValue value) {
    // The local copy keeps the characteristic alive across the await, during which
    // CleanupCharacteristics may reset the member.
    const auto characteristic = _characNotifSource;
    if (!characteristic) {
        co_return;
    }
    const auto status = co_await detail::OnCallerContext(
        characteristic->WriteClientCharacteristicConfigurationDescriptorAsync(value));
    if (status != GattCommunicationStatus::Success) {
        Logger::Log(level_enum::err, "couldn't register for notify notification source",
                    "RegisterNotifCharac");
    }
}

// Subscribes to the Notification Source and then waits for a first event as proof that the phone
// really sends them. An event leads to HandleServiceReady, silence to _permissionTentative, and a
// known Bluetooth failure to HandleServiceCommunicationError.
plat::Task<void> AncsGattService::RegisterNotifCharac() {
    Logger::LogFunction("RegisterNotifCharac");
    const auto self = Self();
    // Token and task are taken before the first suspension. InitCharacteristics replaces both
    // sources, and this run must stay tied to the connection it was started for.
    const auto token = _cancellationToken->Token();
    const auto gotNotifications = _gotNotificationsTaskSource.GetTask();
    if (token.IsCancellationRequested()) {
        Logger::Log("cancellation already requested", "RegisterNotifCharac");
        co_return;
    }
    bool timedOut = false;
    std::exception_ptr failure;
    try {
        const auto grant = co_await _mutex.LockAsync("RegisterNotifCharac");
        std::exception_ptr locked;
        try {
            // If an event has already arrived the subscription works and is left alone. Otherwise
            // None is written before Notify, so that the second write switches notifications on
            // afresh instead of repeating a value already set.
            if (!gotNotifications.IsCompleted()) {
                Logger::Log("never got notifications, trying to restart subscription",
                            "RegisterNotifCharac");
                co_await WriteNotifSourceDescriptor(
                    GattClientCharacteristicConfigurationDescriptorValue::None);
                co_await WriteNotifSourceDescriptor(
                    GattClientCharacteristicConfigurationDescriptorValue::Notify);
            }
        } catch (...) {
            // The exception is held back so that the grant is disposed on success and failure
            // alike, and before the long wait below. Keeping the lock through that wait would hold
            // up requests and answers for up to WAIT_FOR_NOTIF_AFTER_RESET.
            locked = std::current_exception();
        }
        grant->Dispose();
        if (locked) {
            std::rethrow_exception(locked);
        }
        co_await TaskCancellationExtensions::ThrowIfCancelled(
            TaskCancellationExtensions::TimeoutAfter(
                gotNotifications,
                std::chrono::duration_cast<plat::Duration>(WAIT_FOR_NOTIF_AFTER_RESET)),
            token);
        HandleServiceReady();
    } catch (const plat::TimeoutException&) {
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Silence is not treated as a broken link: the phone may be withholding notifications or may
    // just have none to send. The subscription stays on, and later events are handled as usual.
    if (timedOut) {
        Logger::Log("timeout waiting for notifs", "RegisterNotifCharac");
        _permissionTentative.Raise();
        co_return;
    }
    if (!failure) {
        co_return;
    }
    // Cancellation and disposal belong to a normal shutdown, so they are logged without reporting
    // an error. An unknown exception goes on to ObserveFireAndForget.
    if (detail::Is<plat::OperationCanceledException>(failure)) {
        Logger::Log("Task cancelled", "RegisterNotifCharac");
    } else if (detail::Is<plat::ObjectDisposedException>(failure)) {
        Logger::Log(level_enum::warn, ExceptionUtils::ToStringNoStack(failure),
                    "RegisterNotifCharac");
    } else if (BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
        Logger::Log(level_enum::err, "failed with e=" + ExceptionUtils::ToStringNoStack(failure),
                    "RegisterNotifCharac");
        HandleServiceCommunicationError();
    } else {
        std::rethrow_exception(failure);
    }
}

// ---- Notification Source ----

void AncsGattService::OnNotificationSource(const plat::bluetooth::GattValueChangedEventArgs& args) {
    // Parsing happens within the callback, and the small result is copied into the posted work,
    // because args is a reference that may not outlive the callback.
    const auto event = _parser.ParseNotifSourceData(args);
    if (!event) {
        return;
    }
    std::weak_ptr<AncsGattService> weak = Self();
    BtThreading::Post([weak, event = *event]() -> plat::Task<void> {
        const auto service = weak.lock();
        return service ? service->HandleNotificationEvent(event) : plat::CompletedTask();
    });
}

// Any event, even one ignored further down, completes _gotNotificationsTaskSource and so ends the
// wait in RegisterNotifCharac. Later events find it completed, which is why the result of the
// attempt is discarded.
plat::Task<void> AncsGattService::HandleNotificationEvent(AncsParser::NotificationEventData event) {
    const auto self = Self();
    Logger::Log(fmt::format("Got event id={}, type={}", event.notifId, ToString(event.eventId)),
                "HandleNotificationEvent");
    (void)_gotNotificationsTaskSource.TrySetResult();
    switch (event.eventId) {
        case AncsEventId::NotificationAdded: {
            // Recorded before the wait and outside _mutex. If the removal arrives while this event
            // is still waiting, it erases the entry, and HandleNotificationEventLocked then skips
            // the request.
            SetFlags(event.notifId, {event.eventFlags, event.categoryId});
            // Must not run under _mutex: slots are given back by work that needs that lock, so a
            // wait inside it would block the very release it is waiting for.
            const bool proceed = co_await ThrottleIncomingEvents();
            if (!proceed) {
                co_return;
            }
            break;
        }
        case AncsEventId::NotificationRemoved:
            EraseFlags(event.notifId);
            break;
        // Changes to a notification are not followed; it keeps the text it was first raised with.
        case AncsEventId::NotificationModified:
            co_return;
        default:
            Logger::Log(fmt::format("ignoring reserved event id={}",
                                    static_cast<int>(event.eventId)),
                        "HandleNotificationEvent");
            co_return;
    }
    auto work = [self, event] { return self->HandleNotificationEventLocked(event); };
    co_await _mutex.InvokeTaskLocked(std::move(work), "HandleNotificationEvent");
}

// Limits how many added events have requests open at a time. False, meaning the event is dropped,
// is returned only when the wait gives no answer at all.
plat::Task<bool> AncsGattService::ThrottleIncomingEvents() {
    const auto self = Self();
    const auto token = _cancellationToken->Token();
    const auto answer =
        co_await _notifProcessingSemaphore.WaitAsync(MAX_WAIT_FOR_SEMAPHORE, token);
    if (!answer) {
        Logger::Log(level_enum::warn, "semaphore exception occurred", "ThrottleIncomingEvents");
        co_return false;
    }
    // A timeout still lets the event through, so an answer that never comes delays later
    // notifications by at most MAX_WAIT_FOR_SEMAPHORE each instead of stopping them.
    if (!*answer) {
        Logger::Log("semaphore timed out", "ThrottleIncomingEvents");
    }
    co_return true;
}

plat::Task<void> AncsGattService::HandleNotificationEventLocked(
    AncsParser::NotificationEventData event) {
    const auto self = Self();
    if (event.eventId == AncsEventId::NotificationRemoved) {
        Logger::Log(fmt::format("informing notifId={} removed", event.notifId),
                    "HandleNotificationEvent");
        // Raised without checking whether the notification was ever announced, for instance when
        // it vanished while waiting for its app name. Handlers have to accept ids they don't know.
        _notificationRemoved.Raise(event.notifId);
        co_return;
    }
    // Removed between the added event and this point. No request goes out, so no answer will give
    // the slot back, and it has to be released here.
    if (!FlagsOf(event.notifId)) {
        Logger::Log(
            fmt::format("notifId={} already removed while trying to process added", event.notifId),
            "HandleNotificationEvent");
        _notifProcessingSemaphore.Release();
        co_return;
    }
    Logger::Log(fmt::format("getting more info for notifId={}", event.notifId),
                "HandleNotificationEvent");
    bool failed = false;
    try {
        // After a successful write the slot stays taken until the answer has been handled. A
        // BleException means the phone refused, for instance because the notification is already
        // gone; then no answer follows and the slot is released below.
        co_await WriteControlPointLocked(_parser.GetNotifAttributesRequest(event.notifId));
    } catch (const BleException&) {
        failed = true;
    }
    if (failed) {
        _notifProcessingSemaphore.Release();
    }
}

// ---- Data Source ----

void AncsGattService::OnDataSource(const plat::bluetooth::GattValueChangedEventArgs& args) {
    // Each value may be just a piece of an answer, and the pieces must reach the assembler in the
    // order they arrived. Feeding them under _mutex keeps two of them from being joined at once.
    std::weak_ptr<AncsGattService> weak = Self();
    BtThreading::Post([weak, value = args.CharacteristicValue]() -> plat::Task<void> {
        const auto service = weak.lock();
        if (!service) {
            return plat::CompletedTask();
        }
        // The strong pointer in the work keeps the service alive while the work queues for the
        // lock.
        auto work = [service, value] { return service->HandleDataSourceValueLocked(value); };
        return service->_mutex.InvokeTaskLocked(std::move(work), "OnDataSource");
    });
}

plat::Task<void> AncsGattService::HandleDataSourceValueLocked(Bytes value) {
    const auto self = Self();
    // Gives nothing while the answer is still incomplete; the assembler keeps the bytes for the
    // next value.
    auto answer = _answers.Feed(value);
    if (!answer) {
        co_return;
    }
    if (auto* notification = std::get_if<AncsParser::NotificationData>(&*answer)) {
        co_await HandleDataSourceNotificationLocked(std::move(*notification));
    } else {
        HandleDataSourceAppLocked(std::get<AncsParser::AppData>(*answer));
    }
}

// Raises the notification at once if its app name is known. Otherwise it is parked, and the name
// is requested unless a request for the same app is already out.
plat::Task<void> AncsGattService::HandleDataSourceNotificationLocked(
    AncsParser::NotificationData parsed) {
    const auto self = Self();
    const auto flags = FlagsOf(parsed.notifId);
    if (!flags) {
        Logger::Log(level_enum::err, fmt::format("notif already removed for id={}", parsed.notifId),
                    "HandleDataSourceNotificationLocked");
        _notifProcessingSemaphore.Release();
        co_return;
    }
    // The phone sets this flag on notifications that were there before we connected, so they can
    // be told apart from new ones.
    const bool notified = HasFlag(flags->first, AncsEventFlags::EventFlagPreExisting);
    Logger::LogPrivate(
        fmt::format("Got id={}, flags={}, time={}, ", parsed.notifId, ToString(flags->first),
                    FormatTime(parsed.time)) +
            "title=" + parsed.title + ", subtitle=" + parsed.subtitle + ", appId=" + parsed.appId +
            ", message=" + parsed.message,
        "HandleDataSourceNotificationLocked");
    const auto cached = _appNameCache.find(parsed.appId);
    const bool named = cached != _appNameCache.end() && cached->second.has_value();
    AncsNotification notification(parsed.notifId, parsed.title, parsed.subtitle, parsed.message,
                                  parsed.time, parsed.appId, named ? *cached->second : "",
                                  notified, flags->second);
    if (named) {
        Logger::LogPrivate("Got appName=" + *cached->second + ", from cached appId=" + parsed.appId,
                           "HandleDataSourceNotificationLocked");
        InvokeAdded(notification);
        co_return;
    }
    // Parked before the request is written, so that RaisePendingOf finds it whether the name
    // arrives or the phone refuses. Its semaphore slot stays taken meanwhile.
    _pendingNotifications.push_back(notification);
    if (cached != _appNameCache.end()) {
        Logger::LogPrivate("Waiting for app name for appId=" + parsed.appId,
                           "HandleDataSourceNotificationLocked");
        co_return;
    }
    // The entry without a value marks the request as sent. Three notifications from one unknown
    // app thus cause one request: the first sends it, the other two find the entry and wait.
    _appNameCache.emplace(parsed.appId, std::nullopt);
    Logger::LogPrivate("Requesting app name for appId=" + parsed.appId,
                       "HandleDataSourceNotificationLocked");
    bool refused = false;
    try {
        co_await WriteControlPointLocked(_parser.GetAppAttributesRequest(parsed.appId));
    } catch (const BleException&) {
        refused = true;
    }
    if (refused) {
        // The phone refused the request: ask again for the app's next notification, and show
        // the ones waiting now under the app's identifier.
        Logger::LogPrivate(level_enum::warn,
                           "app name request refused, naming by appId=" + parsed.appId,
                           "HandleDataSourceNotificationLocked");
        _appNameCache.erase(parsed.appId);
        RaisePendingOf(parsed.appId, parsed.appId);
    }
    co_return;
}

// Ends the wait of all notifications parked for this app. The name is stored before they are
// raised, so later ones find it in the cache.
void AncsGattService::HandleDataSourceAppLocked(const AncsParser::AppData& parsed) {
    Logger::LogPrivate("Got appName=" + parsed.appName + ", appId=" + parsed.appId,
                       "HandleDataSourceAppLocked");
    auto name = parsed.appName;
    // The parser also leaves the name empty when the first attribute is not the display name. The
    // id is cached as the name, so the app isn't asked about again on this connection.
    if (name.empty()) {
        Logger::Log(level_enum::warn,
                    "app name for appId=" + parsed.appId + " is empty, setting to app id",
                    "HandleDataSourceAppLocked");
        name = parsed.appId;
    }
    _appNameCache[parsed.appId] = name;
    RaisePendingOf(parsed.appId, name);
}

// Splits the parked notifications by app and raises the matching ones in order of arrival. With
// A1, B1, A2 waiting, a name for A raises A1 and A2 and leaves B1.
void AncsGattService::RaisePendingOf(const std::string& appId, const std::string& name) {
    std::vector<AncsNotification> ready;
    std::vector<AncsNotification> waiting;
    for (auto& pending : _pendingNotifications) {
        (pending.AppId() == appId ? ready : waiting).push_back(std::move(pending));
    }
    // The list is put right before anything is raised, so a handler that leads back here doesn't
    // meet notifications that are already on their way out.
    _pendingNotifications = std::move(waiting);
    for (const auto& pending : ready) {
        Logger::LogPrivate(fmt::format("notifId={} from {} is now ready", pending.Id(), name),
                           "HandleDataSourceAppLocked");
        InvokeAdded(pending.WithAppName(name));
    }
}

// The slot is released before the check, because fetching is over whether or not the notification
// still exists. One removed while it waited for its app name is dropped here without being raised.
void AncsGattService::InvokeAdded(const AncsNotification& notification) {
    _notifProcessingSemaphore.Release();
    if (!FlagsOf(notification.Id())) {
        Logger::Log(fmt::format("notifId={} already removed", notification.Id()), "InvokeAdded");
        return;
    }
    _notificationAdded.Raise(notification);
}

// ---- Control Point ----

plat::Task<void> AncsGattService::WriteControlPointLocked(Bytes buffer) {
    // Callers can tell one failure apart: a refusal by the phone arrives as BleException. A
    // missing control point or a known Bluetooth failure returns normally, and anything unknown is
    // rethrown as it was.
    const auto self = Self();
    Logger::LogFunction("WriteControlPointLocked");
    // Copied for the same reason as in WriteNotifSourceDescriptor: clean-up may drop the member
    // while the write is pending.
    const auto controlPoint = _characControlPoint;
    if (!controlPoint) {
        Logger::Log(level_enum::warn, "Control point is null", "WriteControlPointLocked");
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Written with response, because a write without one gives the phone no way to report that
        // it declined the command.
        const auto status = co_await detail::OnCallerContext(controlPoint->WriteValueAsync(
            std::move(buffer), plat::bluetooth::GattWriteOption::WriteWithResponse));
        Logger::Log("status=" + GattUtils::StatusName(status), "WriteControlPointLocked");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // Tested first, so that a refusal is never reported as a communication error; the link itself
    // still works.
    if (IsRemoteLogicFailure(failure)) {
        Logger::Log(level_enum::err, "logic failure with ex=" + ExceptionUtils::ToStringNoStack(failure),
                    "WriteControlPointLocked");
        throw BleException(BleError::RemoteLogicFailure);
    }
    if (BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
        Logger::Log(level_enum::err, "failed with ex=" + ExceptionUtils::ToStringNoStack(failure),
                    "WriteControlPointLocked");
        HandleServiceCommunicationError();
        co_return;
    }
    std::rethrow_exception(failure);
}

// ---- Actions ----

void AncsGattService::ActivateNotification(std::uint32_t notifId) {
    PerformAction(notifId, true);
}

void AncsGattService::DismissNotification(std::uint32_t notifId) {
    PerformAction(notifId, false);
}

// Returns at once; the action runs later under _mutex, and its outcome shows in the log only.
void AncsGattService::PerformAction(std::uint32_t notifId, bool positive) {
    std::weak_ptr<AncsGattService> weak = Self();
    BtThreading::Post([weak, notifId, positive]() -> plat::Task<void> {
        const auto service = weak.lock();
        if (!service) {
            return plat::CompletedTask();
        }
        auto work = [service, notifId, positive] {
            return service->PerformActionLocked(notifId, positive);
        };
        return service->_mutex.InvokeTaskLocked(std::move(work), "PerformAction");
    });
}

plat::Task<void> AncsGattService::PerformActionLocked(std::uint32_t notifId, bool positive) {
    const auto self = Self();
    Logger::Log(fmt::format("notifId={}, positive={}", notifId, Bool(positive)), "PerformAction");
    if (!_characControlPoint) {
        Logger::Log(level_enum::err, "Not connected!", "PerformAction");
        co_return;
    }
    // The id may have been removed between the user's choice and this point, as the work had to
    // queue first.
    const auto flags = FlagsOf(notifId);
    if (!flags) {
        Logger::Log(level_enum::err, fmt::format("invalid notifId={}", notifId), "PerformAction");
        co_return;
    }
    // The phone states per notification which actions it offers. One whose flag is missing is
    // turned away here instead of being sent and refused.
    const auto needed = positive ? AncsEventFlags::EventFlagPositiveAction
                                 : AncsEventFlags::EventFlagNegativeAction;
    if (!HasFlag(flags->first, needed)) {
        Logger::Log(level_enum::err,
                    fmt::format("invalid action positive={} on notifId={}", Bool(positive), notifId),
                    "PerformAction");
        co_return;
    }
    try {
        co_await WriteControlPointLocked(_parser.GetPerformActionRequest(notifId, positive));
    } catch (const BleException&) {
        // Already logged as the phone's refusal.
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
