/*
 * Finds a GATT service on a device, sets up its characteristics through a derived class and tracks
 * whether the result is still usable. InitService moves to the dispatcher, takes _lock and runs
 * InitializeLocked, which tries cached data first and then uncached data. _service, _characStatus
 * and _characsSetUp record how far set-up has come, and later calls use them to decide what to
 * reuse or clean up. Register must come before InitService, and Dispose ends the object's use.
 * Session changes and communication errors are reported through events queued on the dispatcher.
 */
#include "BleClient/Gatt/GattServiceBase.h"

#include <fmt/format.h>

#include <exception>

#include "BleClient/BleTypes.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "DispatcherCalls.h"
#include "plat/devices/DevicePairing.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::GattCommunicationStatus;
using plat::bluetooth::GattSessionStatus;
using Tasks::TaskCancellationExtensions;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

std::string CacheModeName(BluetoothCacheMode mode) {
    return mode == BluetoothCacheMode::Cached ? "Cached" : "Uncached";
}

std::string SessionStatusName(GattSessionStatus status) {
    return status == GattSessionStatus::Active ? "Active" : "Closed";
}

}  // namespace

std::string ToString(GattServiceBase::CharacStatus status) {
    switch (status) {
        case GattServiceBase::CharacStatus::NO_CHARACS:
            return "NO_CHARACS";
        case GattServiceBase::CharacStatus::INVALID:
            return "INVALID";
        case GattServiceBase::CharacStatus::VALID:
            return "VALID";
    }
    // Reached for a value outside the named ones, which is shown as its number.
    return std::to_string(static_cast<std::int32_t>(status));
}

// Without a given dispatcher the shared Bluetooth one is used. Registration is left to Register,
// because shared_from_this does not work while the constructor is running.
GattServiceBase::GattServiceBase(std::string_view className,
                                 std::shared_ptr<IGattServiceContainer> container,
                                 plat::Guid serviceGuid, bool requiresPairing,
                                 std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
    : TAG("GattServiceBase_" + std::string(className)),
      _serviceGuid(serviceGuid),
      _requiresPairing(requiresPairing),
      _serviceContainer(std::move(container)),
      _dispatcher(dispatcher ? dispatcher : Threading::BtThreading::Dispatcher()) {
    Log(fmt::format("service guid={} dispatcher={}", serviceGuid.ToString(),
                    dispatcher ? "given" : ""),
        ".ctor");
}

GattServiceBase::~GattServiceBase() = default;

void GattServiceBase::Log(std::string_view text, UiCommon::Member member, level_enum level) const {
    Logger::LogWithTag(level, TAG, text, member);
}

// Call this once the object is owned by a shared_ptr. It blocks until the dispatcher has run the
// step. Until then InitService fails with InternalError and Dispose releases nothing.
void GattServiceBase::Register() {
    const auto self = shared_from_this();
    // Marked initialized on the dispatcher, before any UpdateServices there can reach it.
    detail::RunBlocking(*_dispatcher, [self] {
        self->_initialized = true;
        if (self->_serviceContainer) {
            self->_serviceContainer->AddService(self);
        }
    });
}

// Null until a service has been adopted, and again after it has been disposed.
std::shared_ptr<plat::bluetooth::IGattDeviceService> GattServiceBase::PeripheralService() const {
    return _service;
}

// Completes when initialisation has finished on the dispatcher, and passes on its exception. The
// lambda holds self, so the object outlives the queued work.
plat::Task<void> GattServiceBase::InitService(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
    plat::CancellationToken cancellationToken) {
    Log("", "InitService");
    auto self = shared_from_this();
    auto work = [self, device = std::move(device), cancellationToken]() {
        return self->InitServiceInternal(device, cancellationToken);
    };
    co_await detail::RunOn(*_dispatcher, std::move(work));
}

// Waits its turn on _lock, so two initialisations do not interleave at their awaits and work on
// the same _service.
plat::Task<void> GattServiceBase::InitServiceInternal(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
    plat::CancellationToken cancellationToken) {
    Log("Before lock", "InitServiceInternal");
    auto self = shared_from_this();
    auto locked = [self, device = std::move(device), cancellationToken]() {
        return self->InitializeLocked(device, cancellationToken);
    };
    co_await _lock.InvokeTaskLocked(std::move(locked), "InitServiceInternal");
}

// Reuses a valid service if its session is still open. Otherwise it checks pairing where required,
// tries cached mode, and falls back to uncached mode for failures that fresh data may cure.
plat::Task<void> GattServiceBase::InitializeLocked(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
    plat::CancellationToken cancellationToken) {
    // Tells Dispose, when called on the dispatcher thread, that it must not wait for _lock. The
    // guard below resets the flag on each way out, including exceptions and early co_return.
    _lockHeld = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{_lockHeld};
    // Tested after the lock is obtained, since Dispose may have run while this call was waiting.
    // The throw lies outside the try block, so HandleServiceInitFailed is not called for it.
    if (!_initialized) {
        Log("not initialized", "InitServiceInternal", level_enum::warn);
        throw BleException(BleError::InternalError);
    }
    std::exception_ptr failure;
    try {
        // ValidateService has side effects: on a closed session it cleans up and sets NO_CHARACS,
        // after which the code below starts over with the cached attempt.
        if (_service && _characStatus == CharacStatus::VALID && ValidateService()) {
            Log("validated and done", "InitServiceInternal");
            co_return;
        }
        if (_requiresPairing) {
            const auto info = co_await BluetoothUtils::GetInfoFromId(device->DeviceId());
            // Missing device information or missing pairing data counts as not paired.
            const bool paired = info && info->Pairing() && info->Pairing()->IsPaired();
            if (!paired) {
                Log("device not paired, service not supported!", "InitServiceInternal",
                    level_enum::warn);
                RaiseConnectionState(false);
                throw BleException(BleError::PairedBleRequired);
            }
        }
        // INVALID is set after a communication error. Cached data is then skipped and the uncached
        // attempt comes first.
        bool uncached = _characStatus == CharacStatus::INVALID;
        if (!uncached) {
            std::exception_ptr cachedFailure;
            try {
                co_await Attempt(device, BluetoothCacheMode::Cached, cancellationToken);
            } catch (...) {
                cachedFailure = std::current_exception();
            }
            // No exception is enough to finish here, even if Attempt returned early because the
            // session was not yet active.
            if (!cachedFailure) {
                co_return;
            }
            // Rethrown to sort it by type. ObjectDisposedException and FailedToInitCharacteristics
            // fall through to the uncached attempt, while other exceptions go to the outer handler
            // and end the initialisation.
            try {
                std::rethrow_exception(cachedFailure);
            } catch (const plat::ObjectDisposedException&) {
                Log("ex=" + ExceptionUtils::ToStringNoStack(cachedFailure), "InitServiceInternal");
            } catch (const BleException& ble) {
                if (ble.Error() != BleError::FailedToInitCharacteristics) {
                    throw;
                }
            }
        }
        Log("failed with cached mode, trying with uncached mode", "InitServiceInternal");
        // A service adopted by the cached attempt is still in _service, so this attempt then
        // queries that one again instead of searching the device.
        co_await Attempt(device, BluetoothCacheMode::Uncached, cancellationToken);
    } catch (...) {
        failure = std::current_exception();
    }
    // One place handles failures from both attempts and the pairing check: the service is dropped
    // and the disconnected state raised before the caller sees the exception.
    if (failure) {
        Log("ex=" + ExceptionUtils::ToStringNoStack(failure), "InitServiceInternal");
        HandleServiceInitFailed();
        std::rethrow_exception(failure);
    }
}

// One pass in the given cache mode: obtain the characteristics, check the session, then let the
// derived class set them up. _characStatus becomes VALID only if all of that succeeds.
plat::Task<void> GattServiceBase::Attempt(std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
                                          BluetoothCacheMode cacheMode,
                                          plat::CancellationToken cancellationToken) {
    Log(fmt::format("Started, cacheMode={}", CacheModeName(cacheMode)), "Attempt");
    std::optional<Characteristics> characs;
    if (!_service) {
        characs = co_await FindServiceAndCharacs(device, cancellationToken, cacheMode);
    } else {
        characs = co_await GetCharacs(_service, cancellationToken, cacheMode);
    }
    Log(fmt::format("characs length={}", characs ? std::to_string(characs->size()) : ""),
        "Attempt");
    if (!characs || characs->empty()) {
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    const auto session = _service ? _service->Session() : nullptr;
    // This return is not an error, but _characStatus does not become VALID. The adopted service
    // stays, and a later status change raises _serviceInvalidated through the handler added in
    // AdoptService. The next initialisation cannot take the early exit and fetches the
    // characteristics again.
    if (!session || session->SessionStatus() != GattSessionStatus::Active) {
        Log("Waiting for session to become active before getting characs", "Attempt");
        co_return;
    }
    if (_characsSetUp) {
        // A second set-up without a clean-up would subscribe twice and handle every value
        // twice.
        Cleanup();
    }
    // Set before the call, so that a set-up which throws halfway is still cleaned up by the next
    // attempt.
    _characsSetUp = true;
    try {
        co_await InitCharacteristics(*characs, cancellationToken);
    } catch (const BleException& ble) {
        Log("Finished, err=" + BleClient::ToString(ble.Error()), "Attempt");
        throw;
    }
    _characStatus = CharacStatus::VALID;
    Log("Finished successfully", "Attempt");
}

// Adopts the first service that yields characteristics and disposes the others. Returns nullopt if
// none does, which Attempt turns into FailedToInitCharacteristics.
plat::Task<std::optional<Characteristics>> GattServiceBase::FindServiceAndCharacs(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
    plat::CancellationToken cancellationToken, BluetoothCacheMode cacheMode) {
    Log("", "FindServiceAndCharacs");
    const auto result = co_await TaskCancellationExtensions::ThrowIfCancelled(
        device->GetGattServicesForUuidAsync(_serviceGuid, cacheMode), cancellationToken);
    if (!result) {
        // A released device proxy answers no result at all.
        Log("Gatt service not available, no result", "FindServiceAndCharacs", level_enum::err);
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    const auto services = result->Services();
    if (result->Status() != GattCommunicationStatus::Success || !services || services->empty()) {
        Log(fmt::format("Gatt service not available, communication status={}",
                        static_cast<std::int32_t>(result->Status())),
            "FindServiceAndCharacs", level_enum::err);
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    // A separate list of what remains to be closed. The adopted service is taken out of it, or the
    // loop at the end would dispose the one now in use.
    auto toClose = *services;
    std::optional<Characteristics> adopted;
    for (auto it = toClose.begin(); it != toClose.end(); ++it) {
        std::optional<Characteristics> characs;
        std::exception_ptr failure;
        try {
            characs = co_await GetCharacs(*it, cancellationToken, cacheMode);
        } catch (...) {
            failure = std::current_exception();
        }
        // A service that fails is logged and passed over, so one bad entry does not hide a working
        // one after it. With three services where the first throws and the second works, the
        // second is adopted and the first and third are disposed.
        if (failure) {
            Log("get charcs ex=" + ExceptionUtils::ToStringNoStack(failure),
                "FindServiceAndCharacs");
            continue;
        }
        if (characs) {
            AdoptService(*it);
            // Erasing invalidates the iterator, so the loop has to be left right after this.
            toClose.erase(it);
            adopted = std::move(characs);
            break;
        }
    }
    for (const auto& invalid : toClose) {
        Log("disposing invalid service", "FindServiceAndCharacs");
        invalid->Dispose();
    }
    co_return adopted;
}

// Separates two outcomes: an unsuccessful status throws, while a successful but empty answer
// returns nullopt. The returned list is therefore never empty.
plat::Task<std::optional<Characteristics>> GattServiceBase::GetCharacs(
    std::shared_ptr<plat::bluetooth::IGattDeviceService> service,
    plat::CancellationToken cancellationToken, BluetoothCacheMode cacheMode) {
    Log("", "GetCharacs");
    const auto result = co_await TaskCancellationExtensions::ThrowIfCancelled(
        detail::OnCallerContext(service->GetCharacteristicsAsync(cacheMode)), cancellationToken);
    if (result.Status != GattCommunicationStatus::Success) {
        Log(fmt::format("Failed getting characteristics {}",
                        static_cast<std::int32_t>(result.Status)),
            "GetCharacs", level_enum::err);
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    Log(fmt::format("charac count={}", result.Characteristics.size()), "GetCharacs");
    if (result.Characteristics.empty()) {
        Log("invalid service with empty characteristics", "GetCharacs", level_enum::warn);
        co_return std::nullopt;
    }
    co_return result.Characteristics;
}

// Attempt gets here only while _service is null, so an earlier subscription is not overwritten.
// The token is kept for DisposeServiceInternal, and the handler holds a weak reference so that the
// session's event does not keep this object alive.
void GattServiceBase::AdoptService(std::shared_ptr<plat::bluetooth::IGattDeviceService> service) {
    Log("", "AdoptService");
    _service = std::move(service);
    if (const auto session = _service->Session()) {
        std::weak_ptr<GattServiceBase> weak = weak_from_this();
        _sessionToken = session->SessionStatusChanged().Add(
            [weak](const plat::bluetooth::GattSessionStatusChangedEventArgs& args) {
                if (const auto self = weak.lock()) {
                    self->OnSessionStatusChanged(args);
                }
            });
    }
}

// Returns true while the session is not closed; a missing service or session counts as closed. In
// that case it also undoes the characteristic set-up and raises the disconnected state, but leaves
// _service in place.
bool GattServiceBase::ValidateService() {
    const auto session = _service ? _service->Session() : nullptr;
    const auto status = session ? session->SessionStatus() : GattSessionStatus::Closed;
    Log("current session status=" + SessionStatusName(status), "ValidateService");
    if (status != GattSessionStatus::Closed) {
        return true;
    }
    Log("cleaning characs", "ValidateService");
    // NO_CHARACS rather than INVALID, so the next attempt may still use cached data.
    _characStatus = CharacStatus::NO_CHARACS;
    Cleanup();
    RaiseConnectionState(false);
    return false;
}

// Any status change raises _serviceInvalidated, not just a closed session. The event is queued so
// that subscribers run on the dispatcher and not on the thread that reported the change.
void GattServiceBase::OnSessionStatusChanged(
    const plat::bluetooth::GattSessionStatusChangedEventArgs& args) {
    Log(fmt::format("status={}, error={}", SessionStatusName(args.Status),
                    static_cast<std::int32_t>(args.Error)),
        "OnSessionStatusChanged");
    std::weak_ptr<GattServiceBase> weak = weak_from_this();
    detail::Queue(*_dispatcher, [weak] {
        if (const auto self = weak.lock()) {
            self->_serviceInvalidated.Raise();
        }
    });
}

// Fallback for a class that does not provide its own set-up. It has no co_await or co_return, so
// it throws directly from the call.
plat::Task<void> GattServiceBase::InitCharacteristics(const Characteristics&,
                                                      plat::CancellationToken) {
    throw plat::Exception("Must override InitCharacteristics");
}

// Returns at once; the state change and the events follow on the dispatcher. If the object is gone
// by then, nothing happens.
void GattServiceBase::HandleServiceCommunicationError() {
    Log("", "HandleServiceCommunicationError");
    std::weak_ptr<GattServiceBase> weak = weak_from_this();
    detail::Queue(*_dispatcher, [weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->Log("Informing error", "HandleServiceCommunicationError");
        // Set before the event, so that an initialisation started by a subscriber already sees
        // INVALID and goes straight to uncached mode.
        self->_characStatus = CharacStatus::INVALID;
        self->_serviceInvalidated.Raise();
        self->RaiseConnectionState(false);
    });
}

// For derived classes to call once their characteristics work. Dispose may clear _initialized
// while an initialisation is still running, and the connected state is then not announced.
void GattServiceBase::HandleServiceReady() {
    Log("", "HandleServiceReady");
    if (_initialized) {
        RaiseConnectionState(true);
    }
}

// Drops the service as well as the characteristics, so the next initialisation searches the device
// again.
void GattServiceBase::HandleServiceInitFailed() {
    Log("", "HandleServiceInitFailed");
    DisposeServiceInternal();
    RaiseConnectionState(false);
}

void GattServiceBase::RaiseConnectionState(bool connected) {
    _connectionStateUpdated.Raise(connected);
}

// Also runs when nothing was set up, for example from DisposeServiceInternal, so an override of
// CleanupCharacteristics must cope with empty members.
void GattServiceBase::Cleanup() {
    _characsSetUp = false;
    CleanupCharacteristics();
}

// Order matters: characteristics are cleaned up while the service still exists, then the session
// handler is removed, and the service is disposed last. A second call finds _service null and just
// repeats the clean-up.
void GattServiceBase::DisposeServiceInternal() {
    _characStatus = CharacStatus::NO_CHARACS;
    Cleanup();
    if (_service) {
        Log("disposing service", "DisposeServiceInternal");
        if (const auto session = _service->Session()) {
            session->SessionStatusChanged().Remove(_sessionToken);
        }
        _service->Dispose();
        _service.reset();
    }
}

// Releases the service but leaves _initialized and the container entry alone, so InitService can
// be used again afterwards, unlike after Dispose.
plat::Task<void> GattServiceBase::DisposeService() {
    Log("", "DisposeService");
    auto self = shared_from_this();
    auto work = [self]() -> plat::Task<void> {
        self->DisposeServiceInternal();
        co_return;
    };
    co_await detail::RunOn(*_dispatcher, std::move(work));
}

// Final release, which also takes the object out of its container. That may drop a reference to
// it, so the callers hold self meanwhile.
void GattServiceBase::ReleaseForGood() {
    DisposeServiceInternal();
    if (_serviceContainer) {
        _serviceContainer->RemoveService(*this);
    }
}

// Releases the object for good, and a repeated call just logs. On the dispatcher thread it never
// waits for _lock; from other threads it blocks until the release has run under the lock.
void GattServiceBase::Dispose() {
    Log("", "Dispose");
    auto self = shared_from_this();
    if (_dispatcher->HasThreadAccess()) {
        if (!_initialized) {
            Log("not initialized", "Dispose");
        } else if (_lockHeld) {
            // The initialisation holding the lock needs this very thread to finish: waiting
            // for it here would never end. The release follows it instead.
            _initialized = false;
            // Capturing self keeps the object alive until the lock is free, which may be after
            // Dispose has returned. _initialized is already false by then, so a further Dispose
            // does not queue a second release.
            auto release = [self] {
                self->ReleaseForGood();
            };
            Threading::BtThreading::ObserveFireAndForget(
                _lock.InvokeLocked(std::move(release), "Dispose"));
        } else {
            _initialized = false;
            ReleaseForGood();
        }
        Log("done", "Dispose");
        return;
    }
    // The flag is read here, on the dispatcher and under the lock, and not on the calling thread.
    // If two threads call Dispose, the second finds it cleared and releases nothing.
    auto underLock = [self]() {
        if (!self->_initialized) {
            self->Log("not initialized", "Dispose");
        } else {
            self->_initialized = false;
            self->ReleaseForGood();
        }
    };
    auto work = [self, underLock]() {
        return self->_lock.InvokeLocked(underLock, "Dispose");
    };
    // Blocks through both stages, reaching the dispatcher and then getting the lock, so a running
    // initialisation finishes first.
    detail::WaitBlocking(detail::RunOn(*_dispatcher, std::move(work)));
    Log("done", "Dispose");
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
