/*
 * Waits for a Bluetooth device's SDP exchange and, when that wait does not succeed, tries to
 * provoke one by asking the device for its RFCOMM services. WaitForSdp drives both steps: it first
 * runs an awaiter resolved from the class factory, then falls back to a query unless the caller
 * has cancelled. Failures and cancellation in either step end up in the log rather than at the
 * caller, so a normal return does not prove that the exchange took place.
 */
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpRecoveryDecorator.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <utility>

#include "BluetoothUtils/Factories/AbandonedOperations.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth {

using Tasks::TaskCancellationExtensions;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Applied separately to the awaiter and to the service query, so one WaitForSdp call can last
// about twice this long. Opening the device in between has no time limit of its own and ends early
// only through the token.
constexpr std::chrono::milliseconds kLimit{
    BluetoothDeviceSdpRecoveryDecorator::WAIT_FOR_SDP_TIMEOUT_MS};

}  // namespace

BluetoothDeviceSdpRecoveryDecorator::BluetoothDeviceSdpRecoveryDecorator(
    std::string deviceId, std::shared_ptr<IBtDeviceFactory> deviceFactory,
    std::shared_ptr<Factory::IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)),
      _deviceId(std::move(deviceId)),
      _deviceFactory(std::move(deviceFactory)) {}

std::shared_ptr<BluetoothDeviceSdpRecoveryDecorator> BluetoothDeviceSdpRecoveryDecorator::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BluetoothDeviceSdpRecoveryDecorator>(
        resolver.Value<std::string>("deviceId"),
        resolver.Component<IBtDeviceFactory>("deviceFactory"),
        resolver.Component<Factory::IClassFactory>("classFactory"));
}

// Returns true only if the awaiter finished within the limit. Timeout, cancellation and any other
// failure all come back as false, so the caller has to look at the token to tell a cancelled wait
// from a failed one.
plat::Task<bool> BluetoothDeviceSdpRecoveryDecorator::WaitForSdpWithResult(
    plat::CancellationToken token) {
    plat::ioc::Arguments arguments;
    arguments.Add("deviceId", _deviceId);
    // Declared outside the try block so that the release after the handlers can reach it on
    // success and on failure alike.
    std::shared_ptr<ISdpAwaiter> awaiter;
    bool waited = false;
    try {
        // Inside the guard: a container that cannot build the awaiter must not fail the caller.
        awaiter = _classFactory->Resolve<ISdpAwaiter>(BluetoothDeviceSdpAwaiter::REGISTRATION_NAME,
                                                      arguments);
        Logger::Log("before waiting for sdp", "WaitForSdpWithResult");
        // The token goes to the awaiter itself, while the time limit wraps the task it returns.
        // Whichever ends first decides which handler below runs.
        co_await TaskCancellationExtensions::TimeoutAfter(awaiter->WaitForSdp(token), kLimit);
        Logger::Log("after waiting for sdp", "WaitForSdpWithResult");
        waited = true;
    } catch (const plat::TimeoutException&) {
        Logger::Log("Waiting for sdp timed out..", "WaitForSdpWithResult");
    } catch (const plat::OperationCanceledException&) {
        Logger::Log("Cancelled", "WaitForSdpWithResult");
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Failed waiting for sdp: " +
                        Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "WaitForSdpWithResult");
    }
    Logger::Log("Disposing awaiter..", "WaitForSdpWithResult");
    // Still null when Resolve threw, and then there is nothing to give back to the factory.
    if (awaiter) {
        _classFactory->Release(awaiter);
    }
    co_return waited;
}

// The uncached service query is made for its side effect on the device; what it returns is just
// logged. Errors, timeout and cancellation are caught here too, so awaiting this task does not
// report whether the attempt worked.
plat::Task<void> BluetoothDeviceSdpRecoveryDecorator::InvokeSdp(plat::CancellationToken token) {
    // Lives outside the try block so that Dispose below runs whether the query succeeded, failed
    // or was cancelled.
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> device;
    try {
        // Kept in a variable because cancelling ends just the wait, not the open; the handler
        // below still needs the task to dispose of a device that arrives late.
        auto opening = _deviceFactory->FromIdAsync(_deviceId);
        try {
            device = co_await TaskCancellationExtensions::ThrowIfCancelled(opening, token);
        } catch (const plat::OperationCanceledException&) {
            // The open may still succeed; its hold on the shared device must not leak.
            AbandonedOperations::DisposeLate(opening);
            throw;
        }
        // Caught by the outer handler of this same method, so a missing device becomes a log line
        // and not an error for the caller.
        if (!device) {
            throw plat::InvalidOperationException("No classic device for the id.");
        }
        // Uncached makes the request go to the device instead of being answered from stored data,
        // which would cause no exchange. The time limit sits inside and the cancellation outside,
        // so either one can end the wait.
        const auto result = co_await TaskCancellationExtensions::ThrowIfCancelled(
            TaskCancellationExtensions::TimeoutAfter(
                device->GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode::Uncached),
                kLimit),
            token);
        // A null result is tolerated. In the log an empty service amount means there was no list,
        // while 0 means the list was there but empty.
        const auto services = result ? result->Services() : std::nullopt;
        Logger::Log(
            fmt::format("an attempt to invoke sdp exchange was triggered. error?: {}, "
                        "service amount: {}",
                        result ? std::to_string(static_cast<int>(result->Error())) : std::string(),
                        services ? std::to_string(services->size()) : std::string()),
            "InvokeSdp");
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Failed recovering, exception: " +
                        Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "InvokeSdp");
    }
    // Null if the open failed, was cancelled or found no device; in the cancelled case DisposeLate
    // has taken over the cleanup.
    if (device) {
        device->Dispose();
    }
}

// The passive wait comes first because the exchange may happen by itself; the device is opened
// just when that wait brought no success.
plat::Task<void> BluetoothDeviceSdpRecoveryDecorator::WaitForSdp(
    plat::CancellationToken cancellationToken) {
    const bool waited = co_await WaitForSdpWithResult(cancellationToken);
    if (waited) {
        Logger::Log("successfuly waited for sdp", "WaitForSdp");
        co_return;
    }
    // A false result also covers cancellation, so without this check a cancelled caller would
    // still start opening the device.
    if (cancellationToken.IsCancellationRequested()) {
        Logger::Log("cancellation requested. returning.", "WaitForSdp");
        co_return;
    }
    Logger::Log("Failed to verify sdp exchange was made. trying invoke sdp ourselves",
                "WaitForSdp");
    co_await InvokeSdp(cancellationToken);
}

}  // namespace Brindlewave::Bluetooth
