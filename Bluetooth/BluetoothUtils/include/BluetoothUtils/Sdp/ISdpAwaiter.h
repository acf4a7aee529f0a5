#pragma once

// Waiting for a newly paired classic device's services: WaitForSdp completes once the device's
// cached RFCOMM service list holds a service.

#include "plat/Cancellation.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth {

class ISdpAwaiter : public plat::IDisposable {
public:
    [[nodiscard]] virtual plat::Task<void> WaitForSdp(
        plat::CancellationToken cancellationToken) = 0;
};

}  // namespace Brindlewave::Bluetooth
