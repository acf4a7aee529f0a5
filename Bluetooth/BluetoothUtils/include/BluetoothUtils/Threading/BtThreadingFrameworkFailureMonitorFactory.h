#pragma once

// Makes the IBtThreading that hands-free calling posts through: failures of the platform
// Bluetooth service's remote calls (IsFatalRpcException) are logged ("Got exception: " and
// the message), reported to `handler` and swallowed, so the post completes with its default
// value; every other failure reaches whoever awaits the post.

#include <functional>
#include <memory>

#include "BluetoothUtils/Threading/IBtThreading.h"

namespace Brindlewave::Bluetooth::Threading {

class BtThreadingFrameworkFailureMonitorFactory {
public:
    BtThreadingFrameworkFailureMonitorFactory() = delete;

    [[nodiscard]] static std::shared_ptr<IBtThreading> Create(std::function<void()> handler);
};

}  // namespace Brindlewave::Bluetooth::Threading
