#include "Common/Ipc/UnixSocketConnectionAcceptor.h"

#include <algorithm>
#include <utility>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Ipc {
namespace {

using plat::net::Bytes;
using plat::net::IByteStream;

constexpr std::size_t kFirstRead = 64 * 1024;

// A stream whose first bytes were already read: it hands them out first.
class PrefixedStream final : public IByteStream {
public:
    PrefixedStream(std::shared_ptr<IByteStream> inner, Bytes prefix)
        : inner_(std::move(inner)), prefix_(std::move(prefix)) {}

    plat::Task<Bytes> ReadSomeAsync(std::size_t maxBytes) override {
        {
            std::lock_guard lock(mutex_);
            if (offset_ < prefix_.size() && maxBytes > 0) {
                const auto count = std::min(maxBytes, prefix_.size() - offset_);
                Bytes chunk(prefix_.begin() + static_cast<std::ptrdiff_t>(offset_),
                            prefix_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
                offset_ += count;
                if (offset_ == prefix_.size()) {
                    Bytes().swap(prefix_);
                    offset_ = 0;
                }
                return plat::FromResult(std::move(chunk));
            }
        }
        return inner_->ReadSomeAsync(maxBytes);
    }
    plat::Task<void> WriteAllAsync(Bytes bytes) override {
        return inner_->WriteAllAsync(std::move(bytes));
    }
    void ShutdownWrite() override { inner_->ShutdownWrite(); }
    void Close() override { inner_->Close(); }
    std::optional<plat::net::PeerCredentials> Peer() const override { return inner_->Peer(); }

private:
    const std::shared_ptr<IByteStream> inner_;
    std::mutex mutex_;
    Bytes prefix_;
    std::size_t offset_ = 0;
};

}  // namespace

UnixSocketConnectionAcceptor::UnixSocketConnectionAcceptor(
    std::shared_ptr<plat::net::UnixListener> listener)
    : listener_(std::move(listener)) {
    if (!listener_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'listener')");
    }
}

plat::Task<std::shared_ptr<IByteStream>> UnixSocketConnectionAcceptor::Accept(
    plat::CancellationToken ct) {
    auto listener = listener_;
    for (;;) {
        auto stream = co_await listener->AcceptAsync(ct).ConfigureAwait(false);
        Bytes first;
        {
            // A client that connects and waits must not hold up a stop.
            auto closeOnCancel = ct.Register([stream] { stream->Close(); });
            try {
                first = co_await stream->ReadSomeAsync(kFirstRead).ConfigureAwait(false);
            } catch (const plat::PlatformException&) {
                if (!ct.IsCancellationRequested()) {
                    throw;
                }
            }
        }
        if (ct.IsCancellationRequested()) {
            stream->Close();
            throw plat::OperationCanceledException();
        }
        if (first.empty()) {
            UiCommon::Logger::Log("skipping a connection that ended before its first byte");
            stream->Close();
            continue;
        }
        co_return std::make_shared<PrefixedStream>(std::move(stream), std::move(first));
    }
}

void UnixSocketConnectionAcceptor::Dispose() {}

}  // namespace Brindlewave::Ipc
