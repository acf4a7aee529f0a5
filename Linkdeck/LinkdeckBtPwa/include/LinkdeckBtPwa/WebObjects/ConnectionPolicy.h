#pragma once

// Tells script whether it may connect to the phone now, over classic (`ble` false) or LE
// (`ble` true), and signals (argument-less) when that answer may have changed. The decision is
// the LE client's safe-to-connect detector's; this object starts, relays and releases it.
//
// Threads: start, stop, canConnect and Dispose run on the caller's thread (no lock); the
// detector's start runs on the Bluetooth thread; PolicyChanged is raised on the main
// dispatcher, gated by IsInvocable. The detector's handler holds the object weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BleClient/ISafeToConnectDetector.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects {

class ConnectionPolicy final : public CommonComponent::Subscribable,
                               public plat::IDisposable,
                               public std::enable_shared_from_this<ConnectionPolicy> {
public:
    ConnectionPolicy() = default;
    [[nodiscard]] static std::shared_ptr<ConnectionPolicy> Create();
    [[nodiscard]] static std::shared_ptr<ConnectionPolicy> Create(plat::ioc::Resolver& resolver);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory, bool ble);

    // Always 0; "already started" when a detector is held. A failing detector start fails the
    // operation and leaves the detector held and subscribed.
    [[nodiscard]] plat::Task<std::int32_t> start(std::string btId, std::string bleId);
    void stop();
    [[nodiscard]] bool canConnect() const;
    // Unsubscribes only; the detector stays held.
    void Dispose() override;

    [[nodiscard]] plat::Event<>& PolicyChanged() { return _policyChanged; }
    plat::EventToken add_PolicyChanged(std::function<void()> handler) {
        return _policyChanged.Add(std::move(handler));
    }
    void remove_PolicyChanged(plat::EventToken token) { _policyChanged.Remove(token); }

private:
    using Detector = Brindlewave::Bluetooth::BleClient::ISafeToConnectDetector;

    [[nodiscard]] std::shared_ptr<Detector> ResolveDetector() const;

    plat::Event<> _policyChanged;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    std::shared_ptr<Detector> _safeToConnectDetector;
    plat::EventToken _stateToken{};
    bool _ble = false;
};

}  // namespace LinkdeckBtPwa::WebObjects
