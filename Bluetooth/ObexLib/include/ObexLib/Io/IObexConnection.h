#pragma once

// The transports the OBEX client and server run on: exact-length asynchronous reads and
// writes. A connection has one reader and one writer at a time; it is not locked.

#include <cstdint>

#include "ObexLib/Utils/Bytes.h"
#include "plat/Task.h"

namespace ObexLib::Io {

class IObexConnection {
public:
    virtual ~IObexConnection() = default;

    // Completes with exactly `length` bytes, or fails; 0 completes at once with none.
    [[nodiscard]] virtual plat::Task<Bytes> ReadAsync(std::uint32_t length) = 0;
    // Completes when every byte was written, or fails.
    [[nodiscard]] virtual plat::Task<void> WriteAsync(Bytes data) = 0;
    // Releases the link; pending operations fail. Idempotent.
    virtual void Dispose() = 0;
};

class IObexClientConnection : public IObexConnection {
public:
    // Opens the link when it is not open yet.
    [[nodiscard]] virtual plat::Task<void> EnsureInitAsync() = 0;
};

class IObexServerConnection : public IObexConnection {
public:
    // Completes when a client has connected.
    [[nodiscard]] virtual plat::Task<void> WaitForClientAsync() = 0;
};

}  // namespace ObexLib::Io
