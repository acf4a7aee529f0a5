#pragma once

// Whether one of the phone's two links (classic or LE) may be opened now. The detectors come
// as a pair: the classic side holds classic off while the LE link settles, the LE side allows
// LE exactly while classic is connected. A new instance per request, released through the
// container (which disposes it).

#include <string>

#include "BleClient/BleDeviceInfo.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::BleClient {

class ISafeToConnectDetector : public plat::IDisposable {
public:
    // The answer changed. Raised on the Bluetooth dispatcher.
    [[nodiscard]] virtual plat::Event<>& StateChanged() = 0;
    // Call on the Bluetooth dispatcher; completes once the detector has started.
    [[nodiscard]] virtual plat::Task<void> Start(std::string btId, BleDeviceInfo bleDeviceInfo) = 0;
    // The current answer; never blocks, from any thread.
    [[nodiscard]] virtual bool CanConnect() const = 0;
};

}  // namespace Brindlewave::Bluetooth::BleClient
