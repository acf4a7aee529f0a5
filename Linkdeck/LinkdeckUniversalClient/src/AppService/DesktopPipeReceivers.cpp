#include "LinkdeckUniversalClient/AppService/DesktopPipeReceivers.h"

#include <utility>

namespace LinkdeckUniversalClient::AppService {

void DesktopPipeReceivers::Add(Receiver receiver) {
    if (!receiver) {
        return;
    }
    std::lock_guard lock(_mutex);
    _receivers.push_back(std::move(receiver));
}

std::vector<DesktopPipeReceivers::Receiver> DesktopPipeReceivers::Snapshot() const {
    std::lock_guard lock(_mutex);
    return _receivers;
}

}  // namespace LinkdeckUniversalClient::AppService
