#pragma once

// The two pairing flags of the LE link, shared by the connection manager, the health monitor
// and the web objects: the PC holds a working pairing, and the phone dropped it. No lock: the
// flags are written on the Bluetooth dispatcher and read from it and the UI thread.

#include <atomic>
#include <memory>

#include "plat/Event.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class IBlePairingState {
public:
    virtual ~IBlePairingState() = default;
    // Raised with the new value when IsPcPaired changes.
    [[nodiscard]] virtual plat::Event<bool>& DevicePairingChanged() = 0;
    [[nodiscard]] virtual bool IsPcPaired() const = 0;
    virtual void SetIsPcPaired(bool paired) = 0;
    // The PC still lists the pairing, the phone no longer has it.
    [[nodiscard]] virtual bool IsPairedFromPcOnly() const = 0;
    [[nodiscard]] virtual bool WasPhoneUnpaired() const = 0;
    virtual void SetWasPhoneUnpaired(bool unpaired) = 0;
    // Clears both flags without raising anything.
    virtual void Reset() = 0;
};

class BlePairingState final : public IBlePairingState {
public:
    [[nodiscard]] static std::shared_ptr<BlePairingState> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<bool>& DevicePairingChanged() override {
        return _devicePairingChanged;
    }
    [[nodiscard]] bool IsPcPaired() const override { return _pcPaired; }
    void SetIsPcPaired(bool paired) override;
    [[nodiscard]] bool IsPairedFromPcOnly() const override {
        return _pcPaired && _wasPhoneUnpaired;
    }
    [[nodiscard]] bool WasPhoneUnpaired() const override { return _wasPhoneUnpaired; }
    void SetWasPhoneUnpaired(bool unpaired) override { _wasPhoneUnpaired = unpaired; }
    void Reset() override;

private:
    plat::Event<bool> _devicePairingChanged;
    std::atomic<bool> _pcPaired{false};
    std::atomic<bool> _wasPhoneUnpaired{false};
};

}  // namespace Brindlewave::Bluetooth::BleClient
