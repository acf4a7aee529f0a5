#pragma once

// Small operations over pipes.

#include <memory>
#include <string_view>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "plat/Cancellation.h"

namespace Brindlewave::Ipc {

class IpcExtensions {
public:
    IpcExtensions() = delete;

    // Sends and swallows any failure (logged at debug as "ex=<failure>"): for notifications
    // whose receiver may not be there.
    static plat::Task<void> SendMessageSafe(std::shared_ptr<IIpcClientPipe> pipe,
                                            plat::ValueSet message);
    // One argument of a request to the desktop companion: "type" (the argument's full type
    // name there, such as "System.String") and "value".
    [[nodiscard]] static plat::ValueSet TypedParameter(std::string_view typeName, plat::Value value);

    // WaitForConnectionChange(pipe, true / false, token).
    [[nodiscard]] static plat::Task<void> WaitForConnection(
        std::shared_ptr<IIpcConnectableDuplexPipe> pipe,
        plat::CancellationToken token = plat::CancellationToken::None());
    [[nodiscard]] static plat::Task<void> WaitForDisconnection(
        std::shared_ptr<IIpcConnectableDuplexPipe> pipe,
        plat::CancellationToken token = plat::CancellationToken::None());

    // Completes once the pipe is in the wanted state: at once when it already is, else at the
    // first ConnectionStateChanged that reports it. Ends canceled when `token` fires first.
    // The waiter subscribes before it checks, so no change between the two is missed; it
    // unsubscribes on every way out. A pipe destroyed while the wait is pending ends it canceled.
    [[nodiscard]] static plat::Task<void> WaitForConnectionChange(
        std::shared_ptr<IIpcConnectableDuplexPipe> pipe, bool connected,
        plat::CancellationToken token);
};

}  // namespace Brindlewave::Ipc
