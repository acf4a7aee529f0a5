#include "Common/Ipc/UnixSocketConnector.h"

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/net/UnixSockets.h"

namespace Brindlewave::Ipc {

using UiCommon::Logger;

UnixSocketConnector::UnixSocketConnector(std::shared_ptr<plat::net::IoService> io,
                                         std::filesystem::path path)
    : io_(std::move(io)), path_(std::move(path)) {
    if (!io_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'io')");
    }
}

plat::Task<std::shared_ptr<plat::net::IByteStream>> UnixSocketConnector::Connect(
    plat::CancellationToken ct) {
    ct.ThrowIfCancellationRequested();
    auto stream = co_await plat::net::ConnectUnix(io_, path_).ConfigureAwait(false);
    if (ct.IsCancellationRequested()) {
        stream->Close();
        ct.ThrowIfCancellationRequested();
    }
    {
        std::lock_guard lock(mutex_);
        _pipe = stream;
    }
    co_return stream;
}

plat::Task<bool> UnixSocketConnector::WaitServerAvailable(plat::CancellationToken ct) {
    ct.ThrowIfCancellationRequested();
    std::shared_ptr<plat::net::IByteStream> probe;
    try {
        probe = co_await plat::net::ConnectUnix(io_, path_).ConfigureAwait(false);
    } catch (const plat::PlatformException& failure) {
        Logger::Log("no server: " + Errors::ExceptionUtils::FormatException(failure));
        co_return false;
    }
    probe->Close();
    co_return true;
}

void UnixSocketConnector::Dispose() {
    std::shared_ptr<plat::net::IByteStream> stream;
    {
        std::lock_guard lock(mutex_);
        stream = std::move(_pipe);
    }
    if (stream) {
        stream->Close();
    }
}

}  // namespace Brindlewave::Ipc
