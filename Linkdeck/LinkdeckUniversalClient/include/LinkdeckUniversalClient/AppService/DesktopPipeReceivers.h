#pragma once

// The components that talk to the desktop companion over its pipe (log-level notifier, OS-state
// notifier, hands-free UI proxy, driver updater, ...): the composition adds one receiver per
// component, and the desktop app-service starter hands each of them the pipe.
//
// Threads: every member is safe from any thread; receivers run on the caller's thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"

namespace LinkdeckUniversalClient::AppService {

class DesktopPipeReceivers final {
public:
    using Receiver = std::function<void(const std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe>&)>;

    void Add(Receiver receiver);
    // The receivers, in the order they were added.
    [[nodiscard]] std::vector<Receiver> Snapshot() const;

private:
    mutable std::mutex _mutex;
    std::vector<Receiver> _receivers;
};

}  // namespace LinkdeckUniversalClient::AppService
