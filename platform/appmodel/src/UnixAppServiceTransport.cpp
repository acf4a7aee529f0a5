#include "plat/appmodel/UnixAppServiceTransport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "AppServiceEndpoint.h"
#include "AppServiceFrames.h"
#include "plat/EventLoop.h"
#include "plat/net/UnixSockets.h"

namespace plat::appmodel {

using detail::ActivateProvider;
using detail::AppServiceEndpoint;
using detail::AppServiceFrame;
using detail::EndpointConnection;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::int32_t kLastResponseStatus =
    static_cast<std::int32_t>(AppServiceResponseStatus::WebServiceUnavailable);
constexpr std::int32_t kLastClosedStatus =
    static_cast<std::int32_t>(AppServiceClosedStatus::Unknown);

// Runs `write` to its end; a failure shows up as the end of the stream, where the read loop
// handles it.
FireAndForget IgnoreFailure(Task<void> write) {
    try {
        co_await write.ConfigureAwait(false);
    } catch (...) {
    }
}

bool IsValidServiceName(std::string_view name) {
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// One connection's socket, seen from its endpoint: writes frames, and reads the peer's on the
// delivery thread.
class SocketLink final : public detail::IEndpointLink,
                         public std::enable_shared_from_this<SocketLink> {
public:
    SocketLink(std::shared_ptr<net::IByteStream> stream, std::shared_ptr<SyncContext> delivery)
        : stream_(std::move(stream)), delivery_(std::move(delivery)) {}

    void Bind(const std::shared_ptr<AppServiceEndpoint>& endpoint) { endpoint_ = endpoint; }

    // Starts reading on the delivery thread.
    void Start() {
        if (!delivery_->TryPost([self = shared_from_this()] { Detach(ReadLoop(self)); })) {
            stream_->Close();
        }
    }

    void SendRequest(std::int32_t id, ValueSet message) override {
        std::optional<AppServiceResponseStatus> failure;
        try {
            if (auto bytes =
                    detail::EncodeFrame({AppServiceFrame::Kind::Request, id, 0, message})) {
                IgnoreFailure(stream_->WriteAllAsync(std::move(*bytes)));
                return;
            }
            failure = AppServiceResponseStatus::MessageSizeTooLarge;
        } catch (const FormatException&) {
            failure = AppServiceResponseStatus::Failure;
        }
        (void)delivery_->TryPost([weak = endpoint_, id, status = *failure] {
            if (const auto endpoint = weak.lock()) {
                (void)endpoint->DeliverResponse(id, {status, {}});
            }
        });
    }

    Task<AppServiceResponseStatus> SendResponse(std::int32_t id, AppServiceResponseStatus status,
                                                ValueSet message) override {
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            bytes = detail::EncodeFrame(
                {AppServiceFrame::Kind::Response, id, static_cast<std::int32_t>(status), message});
        } catch (const FormatException&) {
            return FromResult(AppServiceResponseStatus::Failure);
        }
        if (!bytes) {
            return FromResult(AppServiceResponseStatus::MessageSizeTooLarge);
        }
        return Written(stream_->WriteAllAsync(std::move(*bytes)));
    }

    void Close() override {
        if (closing_.exchange(true)) {
            return;
        }
        const auto bytes =
            detail::EncodeFrame({AppServiceFrame::Kind::Close,
                                 0,
                                 static_cast<std::int32_t>(AppServiceClosedStatus::Completed),
                                 {}});
        IgnoreFailure(stream_->WriteAllAsync(*bytes));
        // The read loop lets go of the socket when the peer has closed its side in turn.
        stream_->ShutdownWrite();
    }

private:
    static Task<AppServiceResponseStatus> Written(Task<void> write) {
        try {
            co_await write.ConfigureAwait(false);
        } catch (...) {
            co_return AppServiceResponseStatus::Failure;
        }
        co_return AppServiceResponseStatus::Success;
    }

    // Runs on the delivery thread (started there; every await resumes there).
    static Task<void> ReadLoop(std::shared_ptr<SocketLink> self) {
        detail::FrameReader reader;
        for (;;) {
            net::Bytes chunk;
            try {
                chunk = co_await self->stream_->ReadSomeAsync(kReadChunk);
            } catch (...) {
                break;
            }
            if (chunk.empty()) {
                break;
            }
            reader.Append(chunk);
            try {
                while (auto frame = reader.Next()) {
                    if (!self->Dispatch(*frame)) {
                        self->stream_->Close();
                        co_return;
                    }
                }
            } catch (const Exception&) {
                break;  // a malformed or oversized frame ends this connection only
            }
        }
        // The peer went away without a close frame, or broke the protocol.
        if (const auto endpoint = self->endpoint_.lock()) {
            endpoint->DeliverClosed(AppServiceClosedStatus::Unknown);
        }
        self->stream_->Close();
    }

    // False when reading ends: the peer closed, or our endpoint is gone. Throws
    // FormatException for a frame that breaks the protocol.
    bool Dispatch(AppServiceFrame& frame) {
        const auto endpoint = endpoint_.lock();
        if (!endpoint) {
            return false;
        }
        switch (frame.kind) {
            case AppServiceFrame::Kind::Request:
                endpoint->DeliverRequest(frame.id, std::move(frame.message));
                return true;
            case AppServiceFrame::Kind::Response:
                if (frame.status < 0 || frame.status > kLastResponseStatus) {
                    throw FormatException("Unknown response status.");
                }
                if (!endpoint->DeliverResponse(frame.id,
                                               {static_cast<AppServiceResponseStatus>(frame.status),
                                                std::move(frame.message)}) &&
                    !closing_.load()) {
                    throw FormatException("A response for no request of ours.");
                }
                return true;
            case AppServiceFrame::Kind::Close:
                if (frame.status < 0 || frame.status > kLastClosedStatus) {
                    throw FormatException("Unknown close status.");
                }
                endpoint->DeliverClosed(static_cast<AppServiceClosedStatus>(frame.status));
                return false;
        }
        return false;
    }

    std::shared_ptr<net::IByteStream> stream_;
    std::shared_ptr<SyncContext> delivery_;
    std::weak_ptr<AppServiceEndpoint> endpoint_;
    std::atomic<bool> closing_{false};
};

}  // namespace

struct UnixAppServiceTransport::Impl : std::enable_shared_from_this<UnixAppServiceTransport::Impl> {
    explicit Impl(Options given)
        : options(std::move(given)), loop(EventLoop::Start("AppServiceTransport")) {}

    ~Impl() { Close(); }

    fs::path SocketPath(std::string_view serviceName) const {
        if (!IsValidServiceName(serviceName)) {
            throw ArgumentException("Invalid app service name.", "serviceName", nullptr);
        }
        auto path = options.runtimeDirectory / kFolder / std::string(serviceName);
        if (path.native().size() > net::kMaxSocketPathLength) {
            throw ArgumentException("The app service's socket path is too long.", "serviceName",
                                    nullptr);
        }
        return path;
    }

    [[nodiscard]] bool IsAppExecutable(const std::string& executable) const {
        if (executable.empty()) {
            return false;
        }
        std::error_code ignored;
        return fs::weakly_canonical(fs::path(executable).parent_path(), ignored) ==
               options.appBinaryDirectory;
    }

    // Delivery thread. Holds the transport weakly: the transport's owner ends it (and its
    // delivery thread) when it lets go, not when this loop happens to notice.
    static Task<void> AcceptLoop(std::weak_ptr<Impl> weak,
                                 std::shared_ptr<net::UnixListener> listener,
                                 std::string serviceName, AppServiceActivationHandler handler,
                                 CancellationToken stop) {
        for (;;) {
            std::shared_ptr<net::IByteStream> stream;
            try {
                stream = co_await listener->AcceptAsync(stop);
            } catch (...) {
                co_return;  // stopped, or the listener closed
            }
            const auto self = weak.lock();
            if (!self) {
                stream->Close();
                co_return;
            }
            self->Activate(std::move(stream), serviceName, handler);
        }
    }

    void Activate(std::shared_ptr<net::IByteStream> stream, const std::string& serviceName,
                  const AppServiceActivationHandler& handler) {
        const auto peer = stream->Peer();
        if (!peer || peer->uid != geteuid()) {
            stream->Close();
            return;
        }
        const auto caller =
            IsAppExecutable(peer->executable) ? options.appFamilyName : std::string();
        auto endpoint = std::make_shared<AppServiceEndpoint>(loop->Context());
        auto link = std::make_shared<SocketLink>(std::move(stream), loop->Context());
        link->Bind(endpoint);
        (void)endpoint->Attach(link);
        link->Start();
        auto connection =
            std::make_shared<EndpointConnection>(endpoint, nullptr, serviceName, caller);
        ActivateProvider(
            endpoint,
            std::make_shared<AppServiceTriggerDetails>(serviceName, caller, std::move(connection)),
            handler);
    }

    static Task<AppServiceConnectionStatus> Open(std::weak_ptr<Impl> weak, std::string serviceName,
                                                 std::string familyName,
                                                 std::shared_ptr<AppServiceEndpoint> endpoint) {
        auto self = weak.lock();
        if (!self) {
            co_return AppServiceConnectionStatus::Unknown;
        }
        fs::path path;
        try {
            path = self->SocketPath(serviceName);
        } catch (const ArgumentException&) {
            co_return AppServiceConnectionStatus::AppServiceUnavailable;
        }
        if (familyName != self->options.appFamilyName) {
            co_return AppServiceConnectionStatus::AppNotInstalled;
        }
        std::shared_ptr<net::IByteStream> stream;
        try {
            stream = co_await net::ConnectUnix(self->options.io, path);
        } catch (const Exception&) {
            co_return AppServiceConnectionStatus::AppUnavailable;
        }
        const auto peer = stream->Peer();
        if (!peer || peer->uid != geteuid()) {
            stream->Close();
            co_return AppServiceConnectionStatus::NotAuthorized;
        }
        auto link = std::make_shared<SocketLink>(stream, self->loop->Context());
        link->Bind(endpoint);
        if (!endpoint->Attach(link)) {
            stream->Close();
            co_return AppServiceConnectionStatus::Unknown;
        }
        link->Start();
        co_return AppServiceConnectionStatus::Success;
    }

    void Close() {
        std::vector<std::shared_ptr<net::UnixListener>> closing;
        {
            std::lock_guard lock(mutex);
            closed = true;
            closing = std::move(listeners);
            listeners.clear();
        }
        stop.Cancel();
        for (auto& listener : closing) {
            listener->Close();
        }
    }

    Options options;
    std::unique_ptr<EventLoop> loop;
    CancellationTokenSource stop;
    std::mutex mutex;
    std::vector<std::shared_ptr<net::UnixListener>> listeners;
    bool closed = false;
};

std::optional<fs::path> UnixAppServiceTransport::DefaultRuntimeDirectory() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr) {
        return std::nullopt;
    }
    fs::path directory(value);
    if (!directory.is_absolute()) {
        return std::nullopt;
    }
    return directory;
}

UnixAppServiceTransport::UnixAppServiceTransport(std::shared_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

std::shared_ptr<UnixAppServiceTransport> UnixAppServiceTransport::Create(Options options) {
    if (options.runtimeDirectory.empty() || !options.runtimeDirectory.is_absolute()) {
        throw ArgumentException("The runtime directory must be an absolute path.",
                                "runtimeDirectory", nullptr);
    }
    if (!options.io) {
        throw ArgumentNullException("Value cannot be null.", "io", nullptr);
    }
    std::error_code ignored;
    options.appBinaryDirectory = fs::weakly_canonical(options.appBinaryDirectory, ignored);
    return std::make_shared<UnixAppServiceTransport>(std::make_shared<Impl>(std::move(options)));
}

UnixAppServiceTransport::~UnixAppServiceTransport() {
    impl_->Close();
}

fs::path UnixAppServiceTransport::SocketPath(std::string_view serviceName) const {
    return impl_->SocketPath(serviceName);
}

void UnixAppServiceTransport::Provide(const std::string& serviceName,
                                      AppServiceActivationHandler handler) {
    auto listener = net::UnixListener::Create(impl_->options.io, impl_->SocketPath(serviceName));
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->closed) {
            listener->Close();
            throw ObjectDisposedException("The transport is closed.");
        }
        impl_->listeners.push_back(listener);
    }
    const auto started =
        impl_->loop->TryPost([weak = std::weak_ptr<Impl>(impl_), listener, serviceName,
                              handler = std::move(handler), stop = impl_->stop.Token()] {
            Detach(Impl::AcceptLoop(weak, listener, serviceName, handler, stop));
        });
    if (!started) {
        listener->Close();
    }
}

std::shared_ptr<IAppServiceConnection> UnixAppServiceTransport::CreateConnection() {
    auto endpoint = std::make_shared<AppServiceEndpoint>(impl_->loop->Context());
    return std::make_shared<EndpointConnection>(
        std::move(endpoint),
        [weak = std::weak_ptr<Impl>(impl_)](std::string serviceName, std::string familyName,
                                            std::shared_ptr<AppServiceEndpoint> client) {
            return Impl::Open(weak, std::move(serviceName), std::move(familyName),
                              std::move(client));
        });
}

std::shared_ptr<SyncContext> UnixAppServiceTransport::DeliveryContext() const {
    return impl_->loop->Context();
}

void UnixAppServiceTransport::Close() {
    impl_->Close();
}

}  // namespace plat::appmodel
