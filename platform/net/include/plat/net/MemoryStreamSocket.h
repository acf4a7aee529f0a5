#pragma once

// Two in-memory stream sockets connected to each other, with the controls tests need to make a
// link slow, short, stalled or broken. Completions are asynchronous, as for real sockets.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plat/net/StreamSocket.h"

namespace plat::net {

class MemoryStreamSocket final : public IStreamSocket,
                                 public std::enable_shared_from_this<MemoryStreamSocket> {
public:
    struct ConnectCall {
        std::string host;
        std::string service;
        SocketProtectionLevel level;
    };

    // Two connected ends.
    [[nodiscard]] static std::pair<std::shared_ptr<MemoryStreamSocket>,
                                   std::shared_ptr<MemoryStreamSocket>>
    CreatePair();

    ~MemoryStreamSocket() override;

    [[nodiscard]] Task<void> ConnectAsync(std::string host, std::string service,
                                          SocketProtectionLevel level) override;
    [[nodiscard]] std::shared_ptr<IInputStream> InputStream() override;
    [[nodiscard]] std::shared_ptr<IOutputStream> OutputStream() override;
    void Close() override;

    // --- controls (any thread) ---
    // A Partial read of this end delivers at most `bytes` at a time (0: no limit).
    void SetReadChunkSize(std::uint32_t bytes);
    // Writes of this end stay pending until Resume().
    void StallWrites();
    void ResumeWrites();
    // The next write of this end delivers and reports only `count` bytes.
    void ShortenNextWrite(std::uint32_t count);
    // This end's input ends after `bytes` more bytes were read.
    void EndInputAfter(std::uint64_t bytes);
    // The next ConnectAsync fails with `hresult`.
    void FailNextConnect(std::int32_t hresult);

    // --- records ---
    [[nodiscard]] std::vector<Bytes> Writes() const;
    [[nodiscard]] std::vector<ConnectCall> ConnectCalls() const;
    // Writes of this end that have not completed yet (stalled).
    [[nodiscard]] std::size_t PendingWrites() const;
    // Reads of this end waiting for bytes.
    [[nodiscard]] std::size_t PendingReads() const;
    [[nodiscard]] bool IsClosed() const;

    struct Shared;
    struct Passkey {};
    MemoryStreamSocket(Passkey, std::shared_ptr<Shared> shared, int side);

private:
    std::shared_ptr<Shared> shared_;
    int side_;
};

}  // namespace plat::net
