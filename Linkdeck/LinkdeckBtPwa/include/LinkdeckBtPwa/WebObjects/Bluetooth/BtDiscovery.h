#pragma once

// Makes the PC discoverable over Bluetooth by advertising an RFCOMM service whose UUID is all
// zeros, and stops doing so. A failed enable keeps what it made, and the next enable makes
// only what is missing.
//
// Threads: script calls on its thread. Enables are serialized by the object's lock, so two
// overlapping ones advertise once; the fields sit under a small mutex, never held across an
// await, so the synchronous disable may run between an enable's steps.

#include <memory>
#include <mutex>

#include "Common/Tasks/AsyncLock.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/Rfcomm.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Bluetooth {

class BtDiscovery final : public std::enable_shared_from_this<BtDiscovery> {
public:
    static constexpr const char* LOCK_NAME = "LinkdeckBtPwa/WebObjects/Bluetooth/BTDiscovery";

    // The RFCOMM layer comes from the process's class factory at the first enable.
    BtDiscovery();
    explicit BtDiscovery(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm);
    [[nodiscard]] static std::shared_ptr<BtDiscovery> Create();
    [[nodiscard]] static std::shared_ptr<BtDiscovery> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static std::shared_ptr<BtDiscovery> Create(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm);

    // Fails with the platform's error ("BTDiscovery error: $" logged).
    [[nodiscard]] plat::Task<void> EnableBtDiscovery();
    void DisableBtDiscovery();

private:
    [[nodiscard]] plat::Task<void> EnableLocked();
    [[nodiscard]] std::shared_ptr<plat::bluetooth::IRfcomm> Rfcomm();

    Brindlewave::Tasks::AsyncLock _lock{std::string_view(LOCK_NAME)};
    std::mutex _mutex;
    std::shared_ptr<plat::bluetooth::IRfcomm> _rfcomm;                        // guarded by _mutex
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> _rfcommProvider;  // guarded by _mutex
    std::shared_ptr<plat::net::IStreamSocketListener> _socketListener;        // guarded by _mutex
    plat::Guid _dummyGuid;
    bool _isDiscoverable = false;  // guarded by _mutex
};

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
