#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Clock.h"
#include "plat/TaskCombinators.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth {

using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothConnectionStatus;
using UiCommon::Logger;

namespace {

constexpr std::string_view kTaskFinished = "Task finished";
constexpr std::string_view kPollTriggered = "Poll Triggered";
constexpr const char* kDisconnectedMessage = "device disconnected before getting sdp";

// Ends normally however `task` ends, so that it can race a pause in WhenAny.
plat::Task<void> Settled(plat::Task<std::int32_t> task) {
    try {
        (void)co_await task.ConfigureAwait(false);
    } catch (...) {
    }
}

}  // namespace

// One WaitForSdp that has to wait. Teardown acts once: it stops the checks, unsubscribes the
// status handler and drops the token registration.
struct BluetoothDeviceSdpAwaiter::WaitState {
    WaitState(std::shared_ptr<Proxies::IBluetoothDeviceProxy> waitedDevice,
              plat::CancellationToken token)
        : device(std::move(waitedDevice)), cancellationToken(std::move(token)) {}

    void Teardown() {
        Logger::Log("Teardown", "Teardown");
        if (toredown.exchange(true)) {
            return;
        }
        Unsubscribe();
    }

    // After the wait ended: nothing may fire into it any more, whatever ended it.
    void Finish() {
        if (!toredown.exchange(true)) {
            Unsubscribe();
        }
    }

    void Disconnected() {
        Teardown();
        sdpTask.TrySetException(
            std::make_exception_ptr(DeviceDisconnectedException(kDisconnectedMessage)));
    }

    void Abandon() {
        Teardown();
        sdpTask.TrySetCanceled();
    }

    // Called once the registration and the subscription exist; a teardown that came first
    // (a token cancelled inside Register) is honoured at once.
    void Adopt(plat::CancellationRegistration newRegistration, plat::EventToken newStatusToken) {
        {
            std::lock_guard lock(mutex);
            if (!toredown) {
                registration = std::move(newRegistration);
                statusToken = newStatusToken;
                return;
            }
        }
        device->ConnectionStatusChanged().Remove(newStatusToken);
        newRegistration.Dispose();
    }

    std::atomic<bool> toredown{false};
    const std::shared_ptr<Proxies::IBluetoothDeviceProxy> device;
    const plat::TaskCompletionSource<std::int32_t> sdpTask;
    const plat::CancellationToken cancellationToken;

private:
    void Unsubscribe() {
        plat::CancellationRegistration dropped;
        std::optional<plat::EventToken> token;
        {
            std::lock_guard lock(mutex);
            dropped = std::move(registration);
            token = std::exchange(statusToken, std::nullopt);
        }
        if (token) {
            device->ConnectionStatusChanged().Remove(*token);
        }
        // Outside the mutex: from inside the token's own callback this does not wait.
        dropped.Dispose();
    }

    std::mutex mutex;
    plat::CancellationRegistration registration;  // guarded by mutex
    std::optional<plat::EventToken> statusToken;  // guarded by mutex
};

namespace {

using WaitStatePtr = std::shared_ptr<BluetoothDeviceSdpAwaiter::WaitState>;

}  // namespace

BluetoothDeviceSdpAwaiter::BluetoothDeviceSdpAwaiter(std::string deviceId,
                                                     std::shared_ptr<IBtDeviceFactory> factory,
                                                     ApplyDelay applyDelay)
    : _deviceId(std::move(deviceId)),
      _deviceFactory(std::move(factory)),
      _applyDelay(applyDelay
                      ? std::move(applyDelay)
                      : ApplyDelay([](std::int32_t ms, plat::CancellationToken token) {
                            return plat::Delay(std::chrono::milliseconds(ms), std::move(token));
                        })) {}

std::shared_ptr<BluetoothDeviceSdpAwaiter> BluetoothDeviceSdpAwaiter::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BluetoothDeviceSdpAwaiter>(
        resolver.Value<std::string>("deviceId"), resolver.Component<IBtDeviceFactory>("factory"),
        resolver.ValueOr<ApplyDelay>("applyDelay", {}));
}

plat::Task<bool> BluetoothDeviceSdpAwaiter::HasCachedServices(
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> device) {
    if (!device) {
        co_return false;
    }
    Logger::Log(fmt::format("Found {} sdp records", device->SdpRecords().size()),
                "HasCachedServices");
    const auto result = co_await device->GetRfcommServicesAsync(BluetoothCacheMode::Cached);
    const auto services = result ? result->Services() : std::nullopt;
    Logger::Log(
        fmt::format("Found {} cached services, error?: {}",
                    services ? std::to_string(services->size()) : std::string(),
                    result ? std::to_string(static_cast<int>(result->Error())) : std::string()),
        "HasCachedServices");
    if (services && !services->empty()) {
        Logger::Log("We got some services.. ok to go, service amount", "HasCachedServices");
        co_return true;
    }
    co_return false;
}

plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>>
BluetoothDeviceSdpAwaiter::DeviceAsync() {
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            throw plat::ObjectDisposedException("The SDP awaiter was disposed.");
        }
        if (_device) {
            co_return _device;
        }
    }
    auto opened = co_await _deviceFactory->FromIdAsync(_deviceId);
    if (!opened) {
        throw plat::InvalidOperationException("No classic device for the id.");
    }
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> surplus;
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> kept;
    {
        std::lock_guard lock(_mutex);
        if (_disposed || _device) {
            // Another first wait got there first, or Dispose ran meanwhile: keep one hold only.
            surplus = opened;
        } else {
            _device = opened;
        }
        kept = _device;
    }
    if (surplus) {
        surplus->Dispose();
    }
    if (!kept) {
        throw plat::ObjectDisposedException("The SDP awaiter was disposed.");
    }
    co_return kept;
}

namespace {

plat::Task<void> Poll(WaitStatePtr state, BluetoothDeviceSdpAwaiter::ApplyDelay applyDelay) {
    Logger::Log("Before polling begin", "Poll");
    try {
        while (!state->cancellationToken.IsCancellationRequested() && !state->toredown) {
            Logger::Log("HandleChanged", "HandleChanged");
            if (!state->toredown) {
                const bool ready =
                    co_await BluetoothDeviceSdpAwaiter::HasCachedServices(state->device);
                if (ready) {
                    state->Teardown();
                    state->sdpTask.TrySetResult(0);
                }
            }
            if (state->toredown) {
                break;
            }
            auto pause =
                applyDelay(BluetoothDeviceSdpAwaiter::POLL_INTERVAL_MS, state->cancellationToken);
            auto finished = Settled(state->sdpTask.GetTask());
            // Built without a braced list: g++ 12 miscompiles initializer lists in coroutines.
            std::vector<plat::Task<void>> racing;
            racing.push_back(pause);
            racing.push_back(finished);
            const auto first = co_await plat::WhenAny(std::move(racing));
            const std::string_view outcome = first == finished ? kTaskFinished : kPollTriggered;
            Logger::Log(outcome, "Poll");
        }
        Logger::Log("Broke out", "Poll");
    } catch (const plat::OperationCanceledException&) {
        Logger::Log("Poll cancelled", "Poll");
        state->sdpTask.TrySetCanceled();
    }
}

plat::FireAndForget OnConnectionStatusChanged(WaitStatePtr state) {
    Logger::Log("OnConnectionStatusChanged", "OnConnectionStatusChanged");
    if (state->toredown) {
        co_return;
    }
    bool disconnected = false;
    try {
        const auto status = co_await state->device->GetConnectionStatusAsync();
        Logger::Log(fmt::format("status = {}", static_cast<int>(status)),
                    "OnConnectionStatusChanged");
        disconnected = status == BluetoothConnectionStatus::Disconnected;
    } catch (...) {
        Logger::Log("failed getting status - something is wrong: " +
                        Errors::ExceptionUtils::FullText(std::current_exception()),
                    "OnConnectionStatusChanged");
        disconnected = true;
    }
    if (disconnected) {
        state->Disconnected();
    }
}

}  // namespace

plat::Task<BluetoothDeviceSdpAwaiter::PreparedWait> BluetoothDeviceSdpAwaiter::PrepareWait(
    plat::CancellationToken token) {
    auto device = co_await DeviceAsync();
    auto state = std::make_shared<WaitState>(device, token);
    const bool ready = co_await HasCachedServices(device);
    if (ready) {
        Logger::Log("sdp already populated, returning.", "PrepareWait");
        state->toredown = true;
        state->sdpTask.TrySetResult(0);
        co_return PreparedWait{plat::CompletedTask(), nullptr};
    }

    plat::CancellationRegistration registration;
    if (token.CanBeCanceled()) {
        std::weak_ptr<WaitState> weak = state;
        registration = token.Register([weak] {
            const auto waiting = weak.lock();
            if (!waiting) {
                return;
            }
            Logger::Log("External cancellation Cancelled", "OnCancelled");
            if (!waiting->toredown) {
                waiting->Abandon();
            }
        });
    }
    auto poll = Poll(state, _applyDelay);
    std::weak_ptr<WaitState> weak = state;
    const auto statusToken = device->ConnectionStatusChanged().Add(
        [weak](const std::shared_ptr<Proxies::IBluetoothDeviceProxy>&) {
            if (auto waiting = weak.lock()) {
                OnConnectionStatusChanged(std::move(waiting));
            }
        });
    state->Adopt(std::move(registration), statusToken);
    co_return PreparedWait{plat::WhenAll(state->sdpTask.GetTask(), poll), state};
}

std::uint64_t BluetoothDeviceSdpAwaiter::AddPending(std::function<void()> abandon) {
    std::lock_guard lock(_mutex);
    const auto id = _nextAwaitId++;
    _pendingAwaits.push_back({id, std::move(abandon)});
    return id;
}

void BluetoothDeviceSdpAwaiter::RemovePending(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    _pendingAwaits.remove_if([id](const PendingAwait& pending) { return pending.Id == id; });
}

plat::Task<void> BluetoothDeviceSdpAwaiter::WaitForSdp(plat::CancellationToken cancellationToken) {
    auto self = shared_from_this();
    auto prepared = co_await PrepareWait(std::move(cancellationToken));
    if (!prepared.State) {
        co_return;
    }
    std::weak_ptr<WaitState> weak = prepared.State;
    const auto id = AddPending([weak] {
        if (auto waiting = weak.lock()) {
            waiting->Abandon();
        }
    });
    std::exception_ptr failure;
    try {
        co_await prepared.Task;
    } catch (...) {
        failure = std::current_exception();
    }
    RemovePending(id);
    prepared.State->Finish();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BluetoothDeviceSdpAwaiter::Dispose() {
    Logger::LogFunction("Dispose");
    std::list<PendingAwait> pending;
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> device;
    {
        std::lock_guard lock(_mutex);
        pending = _pendingAwaits;
        device = std::exchange(_device, nullptr);
        _disposed = true;
    }
    for (const auto& wait : pending) {
        wait.Abandon();
    }
    if (device) {
        device->Dispose();
    }
}

}  // namespace Brindlewave::Bluetooth
