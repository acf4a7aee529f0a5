#pragma once

// Unix-domain stream sockets: a listener bound to a path inside a private directory, and the
// client's connect. Both report the peer's credentials (SO_PEERCRED, taken when the connection
// is made) on the streams they hand out.
//
// Threads: any caller thread; the sockets live on the given IoService, and completions never
// run there (see ByteStream.h).

#include <filesystem>
#include <memory>

#include "plat/Cancellation.h"
#include "plat/Task.h"
#include "plat/net/ByteStream.h"
#include "plat/net/IoService.h"

namespace plat::net {

// 0x800700B7: a live listener already owns the path.
inline constexpr std::int32_t kAlreadyExists = -2147024713;
// 0x80070005: the directory is not a private one of ours, or the path is not a socket.
inline constexpr std::int32_t kAccessDenied = -2147024891;

// The longest socket path the kernel takes (sun_path holds 108 bytes with its terminator).
inline constexpr std::size_t kMaxSocketPathLength = 107;

class UnixListener {
public:
    // Binds `path` and starts listening. The directory that holds it is created with mode
    // 0700 when missing (parents too); an existing one must be a real directory (no symlink)
    // of the calling user without any group or other permission. A socket file left by a
    // process that died is replaced; one a live listener answers on is refused
    // (kAlreadyExists), as is anything at `path` that is no socket (kAccessDenied). Throws
    // plat::ArgumentException for a path longer than kMaxSocketPathLength, PlatformException
    // for the rest.
    [[nodiscard]] static std::shared_ptr<UnixListener> Create(std::shared_ptr<IoService> io,
                                                              const std::filesystem::path& path);

    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;
    // Closes.
    ~UnixListener();

    // The next client. Waits end canceled when `token` fires, and fail with kOperationAborted
    // when the listener closes. Concurrent waits are served in call order.
    [[nodiscard]] Task<std::shared_ptr<IByteStream>> AcceptAsync(
        CancellationToken token = CancellationToken::None());

    // Stops listening and removes the socket file (when it is still the one we bound).
    // Accepted streams stay open. Idempotent.
    void Close();

    [[nodiscard]] const std::filesystem::path& Path() const noexcept;

    struct Impl;
    explicit UnixListener(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

// Connects to the listener at `path`. Fails with kConnectionRefused when nothing listens there
// (no file, or a stale one), plat::ArgumentException for a path that is too long.
[[nodiscard]] Task<std::shared_ptr<IByteStream>> ConnectUnix(std::shared_ptr<IoService> io,
                                                             std::filesystem::path path);

}  // namespace plat::net
