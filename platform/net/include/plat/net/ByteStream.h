#pragma once

// A connected, reliable byte stream between two processes (a local stream socket) or two
// objects of one process (an in-memory pair), with the identity of the process at the other end.
//
// Threads: every member may be called from any thread. Operations complete asynchronously,
// never inside the call that started them and never on the I/O thread: an awaiter resumes on
// its captured context, or on the thread pool.
//
// Failures are plat::PlatformException: kOperationAborted once the stream was closed, the
// system's text otherwise.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plat/Task.h"
#include "plat/net/StreamSocket.h"

namespace plat::net {

// Who runs the other end, as the kernel reported it when the connection was made.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // The target of /proc/<pid>/exe when it was read; empty when it could not be read (the
    // process is gone, or belongs to someone we may not inspect).
    std::string executable;

    friend bool operator==(const PeerCredentials&, const PeerCredentials&) = default;
};

class IByteStream {
public:
    IByteStream() = default;
    IByteStream(const IByteStream&) = delete;
    IByteStream& operator=(const IByteStream&) = delete;
    virtual ~IByteStream() = default;

    // What has arrived, at most `maxBytes` (at least one byte); empty at the end of the
    // stream (the peer shut down writing or went away). `maxBytes` 0 completes empty at once.
    [[nodiscard]] virtual Task<Bytes> ReadSomeAsync(std::size_t maxBytes) = 0;
    // Completes when every byte has been handed to the connection. Writes are queued, so
    // concurrent calls never interleave their bytes.
    [[nodiscard]] virtual Task<void> WriteAllAsync(Bytes bytes) = 0;
    // Ends our direction after the queued writes; the peer reads the end of the stream.
    // Idempotent.
    virtual void ShutdownWrite() = 0;
    // Releases the connection: pending and later operations fail with kOperationAborted; the
    // peer reads the end of the stream. Idempotent; the destructor closes too.
    virtual void Close() = 0;
    // The peer, for a connection that knows it (local sockets always do).
    [[nodiscard]] virtual std::optional<PeerCredentials> Peer() const = 0;
};

// Two connected in-memory ends; each reports the other's credentials as given.
[[nodiscard]] std::pair<std::shared_ptr<IByteStream>, std::shared_ptr<IByteStream>>
CreateMemoryStreamPair(std::optional<PeerCredentials> firstPeer = std::nullopt,
                       std::optional<PeerCredentials> secondPeer = std::nullopt);

// The credentials of the calling process.
[[nodiscard]] PeerCredentials OwnCredentials();

}  // namespace plat::net
