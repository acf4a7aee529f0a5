#pragma once

// Carries out the pairing of one device once its pairing object is at hand, and lets the
// manager abort it. The simple activator runs the system's own ceremony; the custom one turns
// each prompt into PairingRequested(pin, kind) and waits for Accept. Both ask for encryption
// and authentication. One activator per pairing.
//
// Threads: Pair is awaited by the manager; CancelPairing may come while it awaits. The custom
// activator takes each prompt on the pairing layer's thread, raises PairingRequested on the
// Bluetooth dispatcher, and does the work of Accept, CancelPairing and Dispose on a background
// task, so they return at once. Its prompt, deferral and operation sit under one mutex.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "BluetoothPairing/DevicePairingProviders.h"
#include "plat/Cancellation.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/devices/DevicePairing.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

class IPairingActivator {
public:
    using PairingRequestedEvent = plat::Event<const std::string&, int>;

    virtual ~IPairingActivator() = default;
    // (pin, the prompt's DevicePairingKinds value).
    [[nodiscard]] virtual PairingRequestedEvent& PairingRequested() = 0;
    [[nodiscard]] virtual plat::Task<plat::devices::DevicePairingResultStatus> Pair(
        std::shared_ptr<IDevicePairingWrapper> pairing,
        plat::devices::DevicePairingKinds pairingKinds) = 0;
    virtual void CancelPairing() = 0;
    // Null accepts without a PIN.
    virtual void Accept(std::optional<std::string> localPin) = 0;
};

inline constexpr auto PAIRING_PROTECTION_LEVEL =
    plat::devices::DevicePairingProtectionLevel::EncryptionAndAuthentication;

// The system's ceremony; the kinds are not used and nothing is raised. A cancelled Pair fails
// with a cancellation and drops the platform's later outcome.
class SimplePairingActivator final : public IPairingActivator {
public:
    [[nodiscard]] static std::shared_ptr<SimplePairingActivator> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] PairingRequestedEvent& PairingRequested() override { return _pairingRequested; }
    [[nodiscard]] plat::Task<plat::devices::DevicePairingResultStatus> Pair(
        std::shared_ptr<IDevicePairingWrapper> pairing,
        plat::devices::DevicePairingKinds pairingKinds) override;
    void CancelPairing() override;
    void Accept(std::optional<std::string> localPin) override;
    // Nothing to wait for.
    [[nodiscard]] static plat::Task<void> WaitForPairing();

private:
    PairingRequestedEvent _pairingRequested;
    std::mutex _mutex;
    std::optional<plat::CancellationTokenSource> _cancellationSource;  // guarded by _mutex
};

// The program's ceremony. A cancelled or disposed pairing yields NotPaired.
class CustomPairingActivator final : public IPairingActivator,
                                     public plat::IDisposable,
                                     public std::enable_shared_from_this<CustomPairingActivator> {
public:
    [[nodiscard]] static std::shared_ptr<CustomPairingActivator> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] PairingRequestedEvent& PairingRequested() override { return _pairingRequested; }
    [[nodiscard]] plat::Task<plat::devices::DevicePairingResultStatus> Pair(
        std::shared_ptr<IDevicePairingWrapper> pairing,
        plat::devices::DevicePairingKinds pairingKinds) override;
    void CancelPairing() override;
    void Accept(std::optional<std::string> localPin) override;
    void Dispose() override;

private:
    void PairingRequestedHandler(
        const std::shared_ptr<plat::devices::DevicePairingRequestedEventArgs>& args);
    void CloseOperations();
    void AnswerPrompt(const std::optional<std::string>& localPin);

    std::mutex _lock;
    std::optional<plat::CancellationTokenSource> _asyncPairingOp;  // guarded by _lock
    std::optional<plat::devices::Deferral> _pairingDeferral;       // guarded by _lock
    std::shared_ptr<plat::devices::DevicePairingRequestedEventArgs> _args;  // guarded by _lock
    std::atomic<bool> _disposed{false};
    PairingRequestedEvent _pairingRequested;
};

}  // namespace Brindlewave::Bluetooth::Pairing
