#pragma once

// The stable pipe over successive app-service connections: users see one pipe whose
// IsConnected and ConnectionStateChanged follow the connection bound at the time.
//
// Each bound connection is a SafeAppServiceConnection resolved from the class factory and
// handed back to it when released (which disposes it). Association and release may come from
// any thread: the bound connection is only touched under the pipe's mutex, copied out, and
// nothing is called while the mutex is held. Exactly one release disposes a given connection
// and raises false once. Incoming requests are raised on the connection's context; without a
// MessageReceived subscriber they are answered with an empty set.

#include <memory>
#include <mutex>

#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::AppService {

class AppServicePipe final : public IAppServicePipe,
                             public std::enable_shared_from_this<AppServicePipe> {
public:
    explicit AppServicePipe(std::shared_ptr<Factory::IClassFactory> classFactory);
    // For the container: takes the IClassFactory.
    [[nodiscard]] static std::shared_ptr<AppServicePipe> Create(plat::ioc::Resolver& resolver);

    void AssociateConnection(
        std::shared_ptr<plat::appmodel::IAppServiceConnection> connection) override;
    void ReleaseConnection() override;

    // Fail with AppServiceException(InvalidConnection) while nothing is bound; otherwise the
    // bound connection's SendRequest (the result is the peer's immediate answer).
    [[nodiscard]] plat::Task<void> SendMessage(plat::ValueSet message) override;
    [[nodiscard]] plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override;

    [[nodiscard]] MessageReceivedEvent& MessageReceived() override { return MessageReceived_; }
    [[nodiscard]] ConnectionStateChangedEvent& ConnectionStateChanged() override {
        return ConnectionStateChanged_;
    }
    [[nodiscard]] bool IsConnected() const override;

private:
    struct Bound {
        std::shared_ptr<SafeAppServiceConnection> connection;
        plat::EventToken requestToken;
        plat::EventToken closedToken;
    };

    [[nodiscard]] std::shared_ptr<SafeAppServiceConnection> Current() const;
    // Releases the bound connection; with `only`, only when it is that one (a late close of a
    // connection already replaced must not release its successor).
    void Release(const SafeAppServiceConnection* only);
    // Unsubscribes, hands the connection back to the factory and disposes it; raises false.
    void Finish(Bound released);
    void NotifyStateChange(bool state);

    MessageReceivedEvent MessageReceived_;
    ConnectionStateChangedEvent ConnectionStateChanged_;
    std::shared_ptr<Factory::IClassFactory> _classFactory;
    mutable std::mutex _lock;  // guards `_connection`
    Bound _connection;
};

}  // namespace Brindlewave::AppService
