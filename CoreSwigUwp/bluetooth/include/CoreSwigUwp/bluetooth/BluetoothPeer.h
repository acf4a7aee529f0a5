#pragma once

// The core's record of a remote device, held under shared ownership: the proxy's handle is
// one counted reference of its own, so a peer read out of a vector outlives the vector. Every
// member checks for a failure the core raised during its call, except the constructor from a
// name and Dispose.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"
#include "CoreSwigUwp/common/CMacAddress.h"

namespace Brindlewave::Swig::bluetooth {

class BluetoothPeer : public OwnedProxy<BluetoothPINVOKE, rows::delete_BluetoothPeer> {
public:
    // The major device classes of the Bluetooth assigned numbers, each one higher.
    enum class Type : std::int32_t {
        DEVICETYPE_NONE = 0,
        DEVICETYPE_MISC = 1,
        DEVICETYPE_COMPUTER = 2,
        DEVICETYPE_PHONE = 3,
        DEVICETYPE_NETWORK = 4,
        DEVICETYPE_AV = 5,
        DEVICETYPE_PERIPHERAL = 6,
        DEVICETYPE_IMAGING = 7,
        DEVICETYPE_WEARABLE = 8,
        DEVICETYPE_TOY = 9,
        DEVICETYPE_HEALTH = 10,
    };

    // A new peer at `address` (null passes null).
    explicit BluetoothPeer(const common::CMacAddress* address);
    // A new peer without an address; `name` narrow. Unchecked.
    explicit BluetoothPeer(const Text& name);
    // `name` wide.
    BluetoothPeer(const common::CMacAddress* address, const Text& name, std::uint32_t deviceClass,
                  bool paired);
    BluetoothPeer(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    BluetoothPeer(BluetoothPeer&&) noexcept = default;
    BluetoothPeer& operator=(BluetoothPeer&&) noexcept = default;

    // The peer's address, borrowed (valid while the peer lives); a proxy also when the peer
    // has no address (its address is then null).
    [[nodiscard]] virtual std::shared_ptr<common::CMacAddress> address() const;
    [[nodiscard]] virtual Text name() const;
    [[nodiscard]] virtual std::uint32_t deviceClass() const;
    [[nodiscard]] virtual Type deviceType() const;
    [[nodiscard]] virtual bool isPaired() const;
    virtual void update(const Text& name, std::uint32_t deviceClass, bool paired);
    virtual void touch();
    virtual void markStale();
    [[nodiscard]] virtual bool isStale() const;
};

}  // namespace Brindlewave::Swig::bluetooth
