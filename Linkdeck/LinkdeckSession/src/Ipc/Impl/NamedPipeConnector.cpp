/*
 * Gives a Unix socket the behaviour of a named pipe client: wait until the server answers, then
 * open. Connect runs WaitForPipe and then OpenExistingPipe, while WaitAvailable stops after the
 * waiting. Probe turns socket failures into Win32-style error codes, which steer the retry loop.
 * Cancellation passes through every stage unchanged, while running out of attempts or failing to
 * open ends in an IOException.
 */
#include "LinkdeckSession/Ipc/Impl/NamedPipeConnector.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/UnixSocketConnector.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "plat/Exception.h"
#include "plat/net/StreamSocket.h"

namespace LinkdeckSession::Ipc::Impl::NamePipeClientFix {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

NamedPipeConnector::NamedPipeConnector(std::shared_ptr<Brindlewave::Ipc::IIpcStreamConnector> socket,
                                       std::shared_ptr<plat::IClock> clock)
    : socket_(std::move(socket)), clock_(std::move(clock)) {
    if (!socket_ || !clock_) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<NamedPipeConnector> NamedPipeConnector::Create(plat::ioc::Resolver& resolver) {
    // The socket path is fixed here; the name given to Connect or WaitAvailable later serves only
    // for log texts and does not select the endpoint.
    const auto settings = resolver.Component<BgTaskPipeSettings>("settings");
    auto socket = std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(
        resolver.Component<plat::net::IoService>("io"), settings->socketPath);
    return std::make_shared<NamedPipeConnector>(std::move(socket));
}

std::string NamedPipeConnector::GetWin32PipeName(std::string_view name) {
    // For example, "LOCAL\demo" becomes "\\.\pipe\LOCAL\demo".
    return "\\\\.\\pipe\\" + std::string(name);
}

plat::Task<std::shared_ptr<plat::net::IByteStream>> NamedPipeConnector::Connect(
    std::string name, plat::CancellationToken ct) {
    Logger::Log("Connect - Begin", "Connect");
    const auto win32Name = GetWin32PipeName(name);
    co_await WaitForPipe(win32Name, ct);
    // The wait reserves nothing: its probe connection is already closed, so this second connect
    // can still fail if the server goes away in between.
    auto stream = co_await OpenExistingPipe(win32Name, ct);
    Logger::Log("Connect - End", "Connect");
    co_return stream;
}

plat::Task<void> NamedPipeConnector::WaitAvailable(std::string name, plat::CancellationToken ct) {
    Logger::Log("Begin", "WaitAvailable");
    co_await WaitForPipe(GetWin32PipeName(name), ct);
    Logger::Log("End", "WaitAvailable");
}

// Returns 0 when the server accepts a connection, otherwise an error code. Each success is a real
// connection that the server sees opened and closed without data.
plat::Task<std::uint32_t> NamedPipeConnector::Probe(plat::CancellationToken ct) {
    std::int32_t code = 0;
    try {
        auto probe = co_await socket_->Connect(ct);
        probe->Close();
        co_return 0;
    } catch (const plat::OperationCanceledException&) {
        throw;
    } catch (const plat::Exception& failure) {
        code = failure.HResult();
    }
    if (code == kPipeBusy) {
        co_return kErrorSemaphoreTimeout;
    }
    // A refused connection means that nobody listens on the socket, which a pipe client would see
    // as a missing pipe.
    if (code == plat::net::kConnectionRefused) {
        co_return kErrorFileNotFound;
    }
    // Any other failure is a pipe we cannot reach: waited for like a missing one.
    co_return static_cast<std::uint32_t>(code);
}

plat::Task<void> NamedPipeConnector::WaitForPipe(std::string win32Name, plat::CancellationToken ct) {
    // Attempts count from 1 to the limit inclusive; the first success returns at once.
    for (int attempt = 1; attempt <= RETRY_WAIT_FOR_PIPE_AVAILABILITY; ++attempt) {
        Logger::Log("before WaitNamedPipeW", "WaitForPipe");
        const std::uint32_t error = co_await Probe(ct);
        Logger::Log("after WaitNamedPipeW", "WaitForPipe");
        if (error == 0) {
            Logger::Log("waited successfuly", "WaitForPipe");
            co_return;
        }
        Logger::Log(fmt::format("err={0}", error), "WaitForPipe");
        // A busy server is tried again without a pause, other errors wait first. No delay follows
        // the last attempt, since nothing would come after it: a limit of 3 gives at most two
        // delays.
        if (attempt < RETRY_WAIT_FOR_PIPE_AVAILABILITY && error != kErrorSemaphoreTimeout) {
            Logger::Log("Applying delay", "WaitForPipe");
            co_await clock_->Delay(TIME_WAIT_FOR_PIPE_AVAILABILITY, ct);
            Logger::Log("delay applied", "WaitForPipe");
        }
    }
    Logger::Log(level_enum::err, "didn't get pipe " + win32Name, "WaitForPipe");
    throw plat::IOException("waiting to pipe failed");
}

plat::Task<std::shared_ptr<plat::net::IByteStream>> NamedPipeConnector::OpenExistingPipe(
    std::string win32Name, plat::CancellationToken ct) {
    std::exception_ptr failure;
    try {
        co_return co_await socket_->Connect(ct);
    } catch (const plat::OperationCanceledException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err,
                "can't open pipe " + win32Name + ": " +
                    Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure),
                "OpenExistingPipe");
    // The original exception goes along as the cause, so callers handle one type without losing
    // the detail.
    throw plat::IOException("can't open pipe", failure);
}

}  // namespace LinkdeckSession::Ipc::Impl::NamePipeClientFix
