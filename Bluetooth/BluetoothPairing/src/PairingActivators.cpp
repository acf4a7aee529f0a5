/*
 * Carries out the pairing on a wrapper, in two forms. SimplePairingActivator leaves the ceremony
 * to the platform and can only cancel. In CustomPairingActivator, Pair starts the ceremony,
 * PairingRequestedHandler keeps the prompt and raises an event, and Accept or CancelPairing lets
 * the ceremony go on or ends it, after which Pair cleans up and returns the status. The
 * cancellation source, the prompt and its deferral are shared between these calls and touched
 * under the lock, while calls that may resume the ceremony are made outside it.
 */
#include "BluetoothPairing/PairingActivators.h"

#include <fmt/format.h>

#include <utility>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using plat::devices::DevicePairingKinds;
using plat::devices::DevicePairingResultStatus;
using Tasks::TaskCancellationExtensions;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

std::shared_ptr<SimplePairingActivator> SimplePairingActivator::Create(plat::ioc::Resolver&) {
    return std::make_shared<SimplePairingActivator>();
}

// There is room for one source, so a new pairing first cancels one still running on this
// activator. The kinds are ignored because the plain PairAsync takes none.
plat::Task<DevicePairingResultStatus> SimplePairingActivator::Pair(
    std::shared_ptr<IDevicePairingWrapper> pairing, DevicePairingKinds) {
    CancelPairing();
    plat::CancellationTokenSource source;
    {
        std::lock_guard lock(_mutex);
        // The stored copy and the local source share their state: CancelPairing cancels the stored
        // one, while the wait below watches the local one's token.
        _cancellationSource = source;
    }
    Logger::Log("before windows pairing.", "Pair");
    const auto result = co_await TaskCancellationExtensions::ThrowIfCancelled(
        pairing->Pairing()->PairAsync(PAIRING_PROTECTION_LEVEL), source.Token());
    Logger::Log("after windows pairing.", "Pair");
    co_return result.Status;
}

void SimplePairingActivator::CancelPairing() {
    std::optional<plat::CancellationTokenSource> source;
    {
        std::lock_guard lock(_mutex);
        // Taking the source out under the lock means that a second call finds nothing. Cancel
        // follows outside it, since code resumed by the cancel may need the lock.
        source = std::exchange(_cancellationSource, std::nullopt);
    }
    if (source) {
        source->Cancel();
    }
}

// No prompt reaches this activator, so there is nothing to answer.
void SimplePairingActivator::Accept(std::optional<std::string>) {}

plat::Task<void> SimplePairingActivator::WaitForPairing() {
    return plat::CompletedTask();
}

std::shared_ptr<CustomPairingActivator> CustomPairingActivator::Create(plat::ioc::Resolver&) {
    return std::make_shared<CustomPairingActivator>();
}

plat::Task<DevicePairingResultStatus> CustomPairingActivator::Pair(
    std::shared_ptr<IDevicePairingWrapper> pairing, DevicePairingKinds pairingKinds) {
    constexpr const char* member = "Pair";
    Logger::LogFunction(member);
    const auto platformPairing = pairing->Pairing();
    const auto custom = platformPairing->Custom();
    const std::weak_ptr<CustomPairingActivator> weak = weak_from_this();
    // Added before PairAsync, as the first prompt may come within that call. The weak reference
    // keeps the subscription from prolonging the activator's life.
    const auto handlerToken = custom->PairingRequested().Add(
        [weak](const std::shared_ptr<plat::devices::DevicePairingRequestedEventArgs>& args) {
            if (const auto self = weak.lock()) {
                self->PairingRequestedHandler(args);
            } else if (args) {
                // Nobody will answer: let the ceremony go on without waiting.
                args->GetDeferral().Complete();
            }
        });
    Logger::Log(fmt::format("canPair={0}, protectionLevel=", platformPairing->CanPair() ? "True" : "False") +
                    fmt::format("{0}, pairingKinds={1}",
                                static_cast<int>(platformPairing->ProtectionLevel()),
                                static_cast<std::uint32_t>(pairingKinds)),
                member);
    plat::CancellationTokenSource operation;
    {
        std::lock_guard lock(_lock);
        _asyncPairingOp = operation;
    }
    // Started outside the lock: a ceremony that raised its first prompt inside the call would
    // otherwise wait for the lock its own caller holds. A cancel that comes first still counts,
    // as the ceremony starts with the source's token.
    auto pairingTask = custom->PairAsync(pairingKinds, PAIRING_PROTECTION_LEVEL, operation.Token());
    // Stays empty after a cancel, which is returned as NotPaired and not thrown.
    std::optional<plat::devices::DevicePairingResult> result;
    std::exception_ptr failure;
    try {
        result = co_await pairingTask;
    } catch (const plat::OperationCanceledException&) {
        Logger::Log(level_enum::warn, "pair task was cancelled", member);
    } catch (...) {
        // Held back so that the handler is removed and the prompt released before the error goes
        // on to the caller.
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(_lock);
        _asyncPairingOp.reset();
    }
    // A result that arrives after Dispose is dropped, so the caller gets NotPaired whatever the
    // platform reported.
    if (!failure && _disposed) {
        Logger::Log(level_enum::warn, "already disposed", member);
        result.reset();
    }
    if (!failure) {
        Logger::Log("Pairing result=" +
                        (result ? std::to_string(static_cast<int>(result->Status)) : std::string()),
                    member);
    }
    // Removed before the prompt is cleared, so that a new one doesn't fill the fields again. A
    // late Accept then finds no arguments and only logs.
    custom->PairingRequested().Remove(handlerToken);
    {
        std::lock_guard lock(_lock);
        _pairingDeferral.reset();
        _args.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result ? result->Status : DevicePairingResultStatus::NotPaired;
}

void CustomPairingActivator::PairingRequestedHandler(
    const std::shared_ptr<plat::devices::DevicePairingRequestedEventArgs>& args) {
    constexpr const char* member = "PairingRequestedHandler";
    if (_disposed) {
        Logger::Log(level_enum::warn, "already unloaded, rejecting", member);
        // Completed without Accept, so the prompt is not accepted and the ceremony doesn't wait
        // for an answer.
        args->GetDeferral().Complete();
        return;
    }
    {
        std::lock_guard lock(_lock);
        // A held deferral keeps the platform waiting after this handler returns, until
        // AnswerPrompt or CloseOperations completes it. For DisplayPin none is held.
        if (args->PairingKind() != DevicePairingKinds::DisplayPin) {
            _pairingDeferral = args->GetDeferral();
        }
        _args = args;
    }
    const int kind = static_cast<int>(args->PairingKind());
    Logger::LogPrivate(fmt::format("type={0}, pin={1}", kind, args->Pin()), member);
    const std::weak_ptr<CustomPairingActivator> weak = weak_from_this();
    // Posted so that the platform's callback needn't wait for the listeners. Pin and kind are
    // copied, and the notice is dropped if the activator has gone by then.
    BtThreading::Post([weak, pin = args->Pin(), kind]() {
        if (const auto self = weak.lock()) {
            self->_pairingRequested.Raise(pin, kind);
        }
        return plat::CompletedTask();
    });
}

// Returns before the answer is given, so its errors don't reach the caller. The strong self keeps
// the activator alive until then, and shared_from_this requires a shared_ptr owner, as Create
// provides.
void CustomPairingActivator::Accept(std::optional<std::string> localPin) {
    Logger::LogFunction("Accept");
    auto self = shared_from_this();
    auto answer = [self, localPin = std::move(localPin)]() { self->AnswerPrompt(localPin); };
    TaskCancellationExtensions::IgnoreUnawaitedTask(plat::Run(std::move(answer)));
}

void CustomPairingActivator::AnswerPrompt(const std::optional<std::string>& localPin) {
    std::shared_ptr<plat::devices::DevicePairingRequestedEventArgs> args;
    {
        std::lock_guard lock(_lock);
        args = _args;
    }
    if (!args) {
        Logger::Log(level_enum::warn, "no pairing request to accept", "Accept");
        return;
    }
    if (localPin) {
        args->Accept(*localPin);
    } else {
        args->Accept();
    }
    // Comes after Accept, because completing the deferral tells the platform that the prompt has
    // been dealt with. Taking it out under the lock lets either this method or CloseOperations
    // complete it, not both.
    std::optional<plat::devices::Deferral> deferral;
    {
        std::lock_guard lock(_lock);
        deferral = std::exchange(_pairingDeferral, std::nullopt);
    }
    if (deferral) {
        deferral->Complete();
    }
}

void CustomPairingActivator::CancelPairing() {
    Logger::LogFunction("CancelPairing");
    auto self = shared_from_this();
    auto close = [self]() { self->CloseOperations(); };
    TaskCancellationExtensions::IgnoreUnawaitedTask(plat::Run(std::move(close)));
}

void CustomPairingActivator::CloseOperations() {
    constexpr const char* member = "CancelPairing";
    std::optional<plat::CancellationTokenSource> operation;
    std::optional<plat::devices::Deferral> deferral;
    {
        std::lock_guard lock(_lock);
        Logger::Log("Closing operations", member);
        if (_asyncPairingOp) {
            Logger::Log(level_enum::warn, "Cancelling pairing", member);
            operation = std::exchange(_asyncPairingOp, std::nullopt);
        }
        if (_pairingDeferral) {
            Logger::Log(level_enum::warn, "Completing defferal", member);
            deferral = std::exchange(_pairingDeferral, std::nullopt);
        }
    }
    // Outside the lock: both may resume the ceremony, which takes the lock again.
    if (operation) {
        // The PairAsync that Pair awaits gets this source's token, so it can end as cancelled.
        operation->Cancel();
    }
    if (deferral) {
        deferral->Complete();
    }
}

void CustomPairingActivator::Dispose() {
    Logger::LogFunction("Dispose");
    // Set before the cancel, as the ceremony may end at once: Pair has to see the flag by then,
    // and later prompts are turned away by the handler.
    _disposed = true;
    CancelPairing();
}

}  // namespace Brindlewave::Bluetooth::Pairing
