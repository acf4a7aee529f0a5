#pragma once

// Stream sockets: connected byte streams and listeners that accept them.
//
// Threads. Every operation may be called from any thread. Completions are always delivered
// asynchronously (never inside the call that started the operation, never on the layer's I/O
// thread): an awaiter resumes on its captured context, or on the thread pool. Listener events
// are the exception: ConnectionReceived is raised on the layer's own thread, so handlers must
// be quick; a handler may close its own listener.
//
// Failures are plat::PlatformException with the platform's result code. Closing a socket or a
// stream fails its pending operations with kOperationAborted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/Task.h"

namespace plat::net {

using Bytes = std::vector<std::uint8_t>;

// 0x800703E3: the I/O operation was aborted (the socket was closed under it).
inline constexpr std::int32_t kOperationAborted = -2147023901;
// 0x8007274D: the peer refused the connection.
inline constexpr std::int32_t kConnectionRefused = -2147014835;
// 0x80004005: any other failure, with the system's text.
inline constexpr std::int32_t kFail = -2147467259;

enum class SocketProtectionLevel : std::int32_t {
    PlainSocket = 0,
    BluetoothEncryptionAllowNullAuthentication = 3,
    BluetoothEncryptionWithAuthentication = 4,
};

enum class InputStreamOptions : std::uint32_t {
    // Completes with `count` bytes; with fewer only when the stream ended.
    None = 0,
    // Completes with what has arrived: at least one byte, or none at the end of the stream.
    Partial = 1,
};

class IInputStream {
public:
    virtual ~IInputStream() = default;
    [[nodiscard]] virtual Task<Bytes> ReadAsync(std::uint32_t count,
                                                InputStreamOptions options) = 0;
    // Ends reading: later reads fail with kOperationAborted. Idempotent.
    virtual void Close() = 0;
};

class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    // Completes with the number of bytes written.
    [[nodiscard]] virtual Task<std::uint32_t> WriteAsync(Bytes bytes) = 0;
    virtual void Close() = 0;
};

class IStreamSocket {
public:
    virtual ~IStreamSocket() = default;

    // `service` is the port (TCP) or the service name the backing understands. A failed
    // connect leaves the socket unconnected; it may be tried again.
    [[nodiscard]] virtual Task<void> ConnectAsync(
        std::string host, std::string service,
        SocketProtectionLevel level = SocketProtectionLevel::PlainSocket) = 0;
    [[nodiscard]] virtual std::shared_ptr<IInputStream> InputStream() = 0;
    [[nodiscard]] virtual std::shared_ptr<IOutputStream> OutputStream() = 0;
    // Releases the connection; pending operations fail with kOperationAborted. Idempotent.
    virtual void Close() = 0;
};

class IStreamSocketListener {
public:
    virtual ~IStreamSocketListener() = default;

    // Raised on the layer's thread for each accepted connection.
    [[nodiscard]] virtual Event<std::shared_ptr<IStreamSocket>>& ConnectionReceived() = 0;
    // Starts accepting. `serviceName` is what the backing binds to ("" or "0": any free port).
    [[nodiscard]] virtual Task<void> BindServiceNameAsync(std::string serviceName,
                                                          SocketProtectionLevel level) = 0;
    // Stops accepting; safe from inside ConnectionReceived. Idempotent.
    virtual void Close() = 0;
};

}  // namespace plat::net
