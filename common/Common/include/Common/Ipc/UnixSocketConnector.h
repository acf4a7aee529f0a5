#pragma once

// The client end of a stream channel over a Unix-domain socket at a given path. The streams it
// hands out name the server process (Peer()), for callers that check who they talk to.
//
// Threads: any; Dispose closes the last stream it connected.

#include <filesystem>
#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcStreamConnector.h"
#include "plat/net/IoService.h"

namespace Brindlewave::Ipc {

class UnixSocketConnector final : public IIpcStreamConnector {
public:
    UnixSocketConnector(std::shared_ptr<plat::net::IoService> io, std::filesystem::path path);

    // Fails with plat::PlatformException kConnectionRefused when nothing listens at the path,
    // plat::OperationCanceledException when `ct` was canceled first.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(
        plat::CancellationToken ct = plat::CancellationToken::None()) override;
    // True when a live listener accepts a connection; the probe closes it without writing a
    // byte, which the acceptor on the other side skips.
    [[nodiscard]] plat::Task<bool> WaitServerAvailable(
        plat::CancellationToken ct = plat::CancellationToken::None()) override;
    void Dispose() override;

private:
    const std::shared_ptr<plat::net::IoService> io_;
    const std::filesystem::path path_;
    std::mutex mutex_;
    std::shared_ptr<plat::net::IByteStream> _pipe;
};

}  // namespace Brindlewave::Ipc
