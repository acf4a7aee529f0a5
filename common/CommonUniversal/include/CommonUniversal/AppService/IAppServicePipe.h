#pragma once

// A connectable duplex pipe over whichever app-service connection is currently bound to it.

#include <memory>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace Brindlewave::AppService {

class IAppServicePipe : public Ipc::IIpcConnectableDuplexPipe {
public:
    // Binds an open platform connection; the pipe reports connected.
    virtual void AssociateConnection(
        std::shared_ptr<plat::appmodel::IAppServiceConnection> connection) = 0;
    // Lets go of the bound connection (closing it); the pipe reports disconnected. Without
    // one, nothing happens.
    virtual void ReleaseConnection() = 0;
};

}  // namespace Brindlewave::AppService
