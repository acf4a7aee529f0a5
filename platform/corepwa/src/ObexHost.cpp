// The registered OBEX host of the core.

#include <mutex>

#include "corepwa/host.h"

namespace plat::corepwa::host {

namespace {

// Read by every session that opens, written by the process's composition and by tests.
struct Registered {
    std::mutex mutex;
    ObexHost host;
};

Registered& Host() {
    static Registered registered;
    return registered;
}

ObexHost Snapshot() {
    std::lock_guard lock(Host().mutex);
    return Host().host;
}

}  // namespace

void RegisterObexHost(ObexHost host) {
    std::lock_guard lock(Host().mutex);
    Host().host = std::move(host);
}

std::unique_ptr<IObexClientSession> NewObexClientSession(std::uint64_t address) {
    const auto host = Snapshot();
    return host.NewClient ? host.NewClient(address) : nullptr;
}

std::unique_ptr<IObexServerSession> NewObexServerSession() {
    const auto host = Snapshot();
    return host.NewServer ? host.NewServer() : nullptr;
}

}  // namespace plat::corepwa::host
