#pragma once

// Finds and opens the client end of the background-task pipe. The pipe's socket is reached
// through a stream connector (a UnixSocketConnector at the pipe's path in production); every
// wait between attempts runs on the injected clock.
//
// A probe that finds nothing listening (kConnectionRefused) counts as the missing pipe (the
// platform's error 2) and is followed by a 1,000 ms pause unless it was the last attempt; a
// listener that cannot take a connection now (kPipeBusy) is error 121 and is retried at once.
//
// Threads: any.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Common/Ipc/IIpcStreamConnector.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/ioc/Resolver.h"
#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Ipc::Impl::NamePipeClientFix {

class NamedPipeConnector final {
public:
    static constexpr int RETRY_WAIT_FOR_PIPE_AVAILABILITY = 6;
    static constexpr std::chrono::milliseconds TIME_WAIT_FOR_PIPE_AVAILABILITY{1000};
    // The platform's errors for a missing pipe and for one whose instances are all busy.
    static constexpr std::uint32_t kErrorFileNotFound = 2;
    static constexpr std::uint32_t kErrorSemaphoreTimeout = 121;
    // The result code a stream connector fails with for a listener that cannot take a
    // connection now (ERROR_PIPE_BUSY as an HRESULT).
    static constexpr std::int32_t kPipeBusy = -2147024665;

    NamedPipeConnector(std::shared_ptr<Brindlewave::Ipc::IIpcStreamConnector> socket,
                       std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    // For the container: a UnixSocketConnector at the BgTaskPipeSettings' socket path on the
    // IoService, and the default clock.
    [[nodiscard]] static std::shared_ptr<NamedPipeConnector> Create(plat::ioc::Resolver& resolver);

    // "\\.\pipe\" followed by `name`, the form the logs name pipes by.
    [[nodiscard]] static std::string GetWin32PipeName(std::string_view name);

    // Waits for the pipe, then opens it for writing. Fails with plat::IOException "waiting to
    // pipe failed" when it never showed, "can't open pipe" when it went away meanwhile.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(
        std::string name, plat::CancellationToken ct = plat::CancellationToken::None());
    // Waits for the pipe, as Connect does, without opening it.
    [[nodiscard]] plat::Task<void> WaitAvailable(
        std::string name, plat::CancellationToken ct = plat::CancellationToken::None());
    // Up to RETRY_WAIT_FOR_PIPE_AVAILABILITY probes.
    [[nodiscard]] plat::Task<void> WaitForPipe(std::string win32Name, plat::CancellationToken ct);
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> OpenExistingPipe(
        std::string win32Name, plat::CancellationToken ct);

private:
    // 0 when a listener took the probe, else the platform error it stands for.
    [[nodiscard]] plat::Task<std::uint32_t> Probe(plat::CancellationToken ct);

    const std::shared_ptr<Brindlewave::Ipc::IIpcStreamConnector> socket_;
    const std::shared_ptr<plat::IClock> clock_;
};

}  // namespace LinkdeckSession::Ipc::Impl::NamePipeClientFix
