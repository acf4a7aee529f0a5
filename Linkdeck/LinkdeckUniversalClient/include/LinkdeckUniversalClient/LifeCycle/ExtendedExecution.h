#pragma once

// Asks the host to keep the window's process running while it is minimised, so the phone's
// links stay up. The session is kept until the host revokes it; a refusal or a failure is
// logged and the app goes on without it.
//
// Threads: the UI thread.

#include <memory>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/ExtendedExecutionSession.h"

namespace LinkdeckUniversalClient::LifeCycle {

class ExtendedExecution final : public std::enable_shared_from_this<ExtendedExecution> {
public:
    static constexpr const char* kDescription = "Keeping the phone linked";

    // `host`: the one to ask (the current application's when null).
    explicit ExtendedExecution(std::shared_ptr<plat::appmodel::IApplicationHost> host = nullptr);

    // Does nothing while a session is held.
    [[nodiscard]] plat::Task<void> Request();
    [[nodiscard]] bool Held() const noexcept { return _session != nullptr; }

private:
    void OnRevoked(plat::appmodel::ExtendedExecutionRevokedReason reason);

    const std::shared_ptr<plat::appmodel::IApplicationHost> _host;
    std::shared_ptr<plat::appmodel::ExtendedExecutionSession> _session;
    plat::EventToken _revokedToken;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
