/*
 * Opens a WebSocket client connection over TCP or TLS with Boost.Beast and exchanges whole
 * messages on it. Connecting is a chain of callbacks on the I/O thread: name lookup, TCP, TLS for
 * wss, then the WebSocket upgrade, and a failed step fails the connect task. Once open, a read
 * loop raises an event per message, while sends wait in a queue that is written one at a time,
 * with a requested close behind them. An open connection ends through one function, which fails
 * the waiting sends and reports the end at most once. The public object is a handle; callbacks
 * keep the core behind it alive.
 */
#include "plat/net/BeastMessageWebSocket.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "AsioErrors.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace plat::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// Status codes this side reports through the closed event when the peer's close frame supplies
// none: an empty close frame, a connection that dropped, and a message over the size limit.
constexpr std::uint16_t kNoStatusReceived = 1005;
constexpr std::uint16_t kAbnormalClosure = 1006;
constexpr std::uint16_t kMessageTooBig = 1009;

using detail::ToException;

template <typename T>
TaskCompletionSource<T> NewSource() {
    return detail::NewAsyncSource<T>();
}

struct Target {
    bool secure = false;
    std::string host;
    std::string port;
    // What the upgrade request asks for: it starts with a slash and keeps the query but not the
    // fragment.
    std::string path;
};

Target ParseTarget(const std::string& uri) {
    Target target;
    std::string_view rest(uri);
    if (rest.starts_with("wss://")) {
        target.secure = true;
        rest.remove_prefix(6);
    } else if (rest.starts_with("ws://")) {
        rest.remove_prefix(5);
    } else {
        throw ArgumentException("Only ws:// and wss:// addresses can be opened.", "uri", nullptr);
    }
    const auto slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
    if (const auto hash = path.find('#'); hash != std::string_view::npos) {
        path = path.substr(0, hash);
    }
    target.path = path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
    // User information is dropped and is not sent to the server. Searching from the right finds
    // the last @, so an earlier one stays in the dropped part.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // Tested before the search for a colon because an IPv6 address contains colons of its own:
    // [::1]:8080 must give the host ::1 and the port 8080.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            throw ArgumentException("The address has a malformed host.", "uri", nullptr);
        }
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') {
            port = authority.substr(close + 2);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) {
        throw ArgumentException("The address has no host.", "uri", nullptr);
    }
    target.host = std::string(host);
    target.port = port.empty() ? (target.secure ? "443" : "80") : std::string(port);
    return target;
}

using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The connection, owned by the I/O thread: every touch of the stream is posted there.
class Core final : public detail::IoObject, public std::enable_shared_from_this<Core> {
public:
    explicit Core(std::shared_ptr<IoService> service)
        : service_(std::move(service)), resolver_(service_->Shared()->context) {}

    Event<MessageReceivedEventArgs> messageReceived;
    Event<WebSocketClosedEventArgs> closed;

    // The list is read when the upgrade request is built, so it has to be set before connecting; a
    // later change does not affect an open connection.
    void SetProtocols(std::vector<std::string> protocols) {
        std::lock_guard lock(mutex_);
        protocols_ = std::move(protocols);
    }

    // The protocol is empty until the upgrade succeeds, and stays empty if the server's answer
    // names none.
    MessageWebSocketInformation Information() const {
        std::lock_guard lock(mutex_);
        return {protocol_};
    }

    Task<void> Connect(std::string uri) {
        auto source = NewSource<void>();
        // Parsed on the caller's thread, so a bad address throws from this call instead of failing
        // the task.
        Target target = ParseTarget(uri);
        Post([self = shared_from_this(), source, target = std::move(target)]() mutable {
            self->StartConnect(std::move(target), source);
        });
        return source.GetTask();
    }

    // Sends go out in the order they were posted. The task completes when the message has been
    // written to the connection, which does not mean that the peer has read it.
    Task<void> Send(Bytes bytes) {
        auto source = NewSource<void>();
        Post([self = shared_from_this(), source, bytes = std::move(bytes)]() mutable {
            if (self->ended_ || !self->open_) {
                source.TrySetException(ToException(asio::error::operation_aborted));
                return;
            }
            self->outgoing_.push_back({std::move(bytes), source});
            self->Pump();
        });
        return source.GetTask();
    }

    void CloseWith(websocket::close_reason reason) {
        Post([self = shared_from_this(), reason = std::move(reason)]() mutable {
            if (self->ended_) {
                return;
            }
            if (!self->open_) {
                // Nothing opened, so nothing is reported closed.
                self->released_ = true;
                self->End(kAbnormalClosure, "closed before it opened");
                return;
            }
            // Only recorded here. Pump sends the close once the queue is empty, so messages
            // already waiting go out first.
            self->closing_ = std::move(reason);
            self->Pump();
        });
    }

    // The service is ending: the connection drops at once, and Closed says so.
    void Close() override {
        Post([self = shared_from_this()] { self->End(kAbnormalClosure, "the service ended"); });
    }

    // The owner let go: the connection drops at once and nothing more is raised, since the
    // handlers may belong to objects that are going away with it.
    void Release() {
        // Set at once on the calling thread, ahead of the posted close, so that an end already
        // queued on the I/O thread also stays silent.
        released_ = true;
        Close();
    }

private:
    struct Outgoing {
        Bytes bytes;
        TaskCompletionSource<void> source;
    };

    template <typename F>
    void Post(F&& work) {
        if (!service_->Shared()->Post(std::forward<F>(work))) {
            // The service has ended: nothing more can happen on this socket.
        }
    }

    // Runs f on whichever stream exists, plain or TLS; callers pass a generic lambda that compiles
    // for both. Without a stream, before connecting or after a failed connect, it does nothing.
    template <typename F>
    void WithStream(F&& f) {
        if (auto* plain = std::get_if<std::unique_ptr<PlainStream>>(&stream_); plain && *plain) {
            f(**plain);
        } else if (auto* secure = std::get_if<std::unique_ptr<SecureStream>>(&stream_);
                   secure && *secure) {
            f(**secure);
        }
    }

    void StartConnect(Target target, TaskCompletionSource<void> source) {
        auto& context = service_->Shared()->context;
        if (target.secure) {
            tls_.emplace(asio::ssl::context::tls_client);
            // Certificates are checked against OpenSSL's default authorities, and verify_peer
            // makes the handshake fail when the chain does not verify.
            tls_->set_default_verify_paths();
            tls_->set_verify_mode(asio::ssl::verify_peer);
            auto stream = std::make_unique<SecureStream>(context, *tls_);
            // Sends the host name in the TLS handshake (SNI), so that a server with several names
            // can choose the right certificate. It has to be set before the handshake starts.
            if (!SSL_set_tlsext_host_name(stream->next_layer().native_handle(),
                                          target.host.c_str())) {
                source.TrySetException(ToException(error_code(
                    static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category())));
                return;
            }
            // Checks that the certificate was issued for this host. The chain check alone would
            // accept a valid certificate that belongs to another name.
            stream->next_layer().set_verify_callback(
                asio::ssl::host_name_verification(target.host));
            stream_ = std::move(stream);
        } else {
            stream_ = std::make_unique<PlainStream>(context);
        }
        // End cancels a lookup in progress; the handler then gets an error and fails the connect
        // task.
        resolver_.async_resolve(
            target.host, target.port,
            [self = shared_from_this(), target, source](const error_code& ec,
                                                        tcp::resolver::results_type results) {
                if (ec) {
                    self->FailConnect(ec, source);
                    return;
                }
                self->WithStream([&](auto& ws) {
                    // Tries the resolved endpoints in turn until one connects, so an error here
                    // means that none did.
                    beast::get_lowest_layer(ws).async_connect(
                        results, [self, target, source](const error_code& connectError,
                                                        const tcp::endpoint&) {
                            if (connectError) {
                                self->FailConnect(connectError, source);
                                return;
                            }
                            self->AfterTcp(target, source);
                        });
                });
            });
    }

    // TLS must be in place before the upgrade, since the HTTP request travels inside it. A plain
    // connection goes straight on to the upgrade.
    void AfterTcp(const Target& target, TaskCompletionSource<void> source) {
        if (auto* secure = std::get_if<std::unique_ptr<SecureStream>>(&stream_)) {
            (*secure)->next_layer().async_handshake(
                asio::ssl::stream_base::client,
                [self = shared_from_this(), target, source](const error_code& ec) {
                    if (ec) {
                        self->FailConnect(ec, source);
                        return;
                    }
                    self->Upgrade(target, source);
                });
            return;
        }
        Upgrade(target, source);
    }

    void Upgrade(const Target& target, TaskCompletionSource<void> source) {
        std::string offered;
        {
            std::lock_guard lock(mutex_);
            for (const auto& protocol : protocols_) {
                // Joins the names in order of preference: "chat" and "v2" become "chat, v2".
                offered += (offered.empty() ? "" : ", ") + protocol;
            }
        }
        const bool defaultPort = target.port == (target.secure ? "443" : "80");
        // The Host header leaves out the scheme's default port: host "example.org" with port 443
        // over wss gives "example.org", while port 8080 gives "example.org:8080".
        const std::string host = defaultPort ? target.host : target.host + ":" + target.port;
        WithStream([&](auto& ws) {
            // Turns off the TCP layer's timer, so that it does not cut a connection that is merely
            // idle.
            beast::get_lowest_layer(ws).expires_never();
            // A larger message fails the read with message_too_big, which OnRead turns into an end
            // with kMessageTooBig.
            ws.read_message_max(kMaxWebSocketMessageBytes);
            // Messages are sent as binary whatever their content; received ones may be text or
            // binary.
            ws.binary(true);
            // The stream keeps the decorator after this function returns, so it captures the list
            // by value.
            ws.set_option(websocket::stream_base::decorator(
                [offered](websocket::request_type& request) {
                    if (!offered.empty()) {
                        request.set(beast::http::field::sec_websocket_protocol, offered);
                    }
                }));
            ws.async_handshake(response_, host, target.path,
                               [self = shared_from_this(), source](const error_code& ec) {
                                   if (ec) {
                                       self->FailConnect(ec, source);
                                       return;
                                   }
                                   self->Opened(source);
                               });
        });
    }

    // Drops the stream, so that another Connect starts with a new one. A failed connect is
    // reported through its task alone: ended_ stays false and no closed event is raised.
    void FailConnect(const error_code& ec, const TaskCompletionSource<void>& source) {
        stream_ = std::monostate{};
        source.TrySetException(ToException(ec));
    }

    void Opened(const TaskCompletionSource<void>& source) {
        {
            // Stored before the task completes, so a caller that awaited the connect sees the
            // chosen protocol.
            std::lock_guard lock(mutex_);
            protocol_ = std::string(response_[beast::http::field::sec_websocket_protocol]);
        }
        open_ = true;
        source.TrySetResult();
        Read();
    }

    // Keeps one read pending while the connection is open. Beast handles pings and the peer's
    // close frame as part of a read, so the loop is needed even when no messages are expected.
    void Read() {
        WithStream([&](auto& ws) {
            ws.async_read(incoming_, [self = shared_from_this()](const error_code& ec,
                                                                  std::size_t) {
                self->OnRead(ec);
            });
        });
    }

    void OnRead(const error_code& ec) {
        if (ended_) {
            return;
        }
        if (ec == websocket::error::closed) {
            EndWithPeerReason();
            return;
        }
        if (ec == asio::error::operation_aborted && closeSent_) {
            // Our close is reading the peer's answer; it ends the connection when it has.
            return;
        }
        if (ec) {
            // With a limit of N bytes, a message of N + 1 ends the connection with 1009; other
            // read errors give 1006.
            End(ec == websocket::error::message_too_big ? kMessageTooBig : kAbnormalClosure,
                ec.message());
            return;
        }
        bool text = false;
        // Describes the message just read, so it has to be asked before the next read starts.
        WithStream([&](auto& ws) { text = ws.got_text(); });
        const auto data = incoming_.cdata();
        const auto* begin = static_cast<const std::uint8_t*>(data.data());
        MessageReceivedEventArgs args{text ? SocketMessageType::Utf8 : SocketMessageType::Binary,
                                      Bytes(begin, begin + data.size())};
        // async_read appends to this buffer. Without emptying it, the next message would arrive
        // with this one in front of it.
        incoming_.consume(incoming_.size());
        messageReceived.Raise(std::move(args));
        if (!ended_) {
            Read();
        }
    }

    // Starts the next write (a message, else the close) when none is in flight.
    void Pump() {
        // Beast allows one write at a time, and a close counts as one. Called after each queued
        // send, each finished write and each close request. Suppose A is being written when B and
        // then a close are requested: both calls return here, A's completion writes B, and B's
        // completion finds the queue empty and sends the close.
        if (writing_ || ended_) {
            return;
        }
        if (!outgoing_.empty()) {
            writing_ = true;
            auto& next = outgoing_.front();
            WithStream([&](auto& ws) {
                ws.async_write(asio::buffer(next.bytes),
                               [self = shared_from_this()](const error_code& ec, std::size_t) {
                                   self->OnWritten(ec);
                               });
            });
            return;
        }
        if (closing_ && !closeSent_) {
            // Stays set, so the close is sent once. It also tells OnRead that an aborted read is
            // the result of our own close and not a failure.
            closeSent_ = true;
            writing_ = true;
            WithStream([&](auto& ws) {
                ws.async_close(*closing_, [self = shared_from_this()](const error_code& ec) {
                    // The handler runs when the closing handshake is over, so on success the
                    // peer's answer is there to be read.
                    self->writing_ = false;
                    if (ec) {
                        self->End(kAbnormalClosure, ec.message());
                    } else {
                        self->EndWithPeerReason();
                    }
                });
            });
        }
    }

    void OnWritten(const error_code& ec) {
        writing_ = false;
        // End may have failed and cleared the queue while this write was in flight; its sender has
        // already been answered.
        if (outgoing_.empty()) {
            return;
        }
        auto done = std::move(outgoing_.front());
        outgoing_.pop_front();
        // A failed write fails its own send only. The connection itself is ended from the read
        // loop or the close.
        if (ec) {
            done.source.TrySetException(ToException(ec));
        } else {
            done.source.TrySetResult();
        }
        Pump();
    }

    // The peer's close frame ends the connection with its status (1005 when it had none).
    void EndWithPeerReason() {
        websocket::close_reason reason;
        // Beast keeps the reason from the peer's close frame, whichever side began the close.
        WithStream([&](auto& ws) { reason = ws.reason(); });
        const auto code = reason.code == websocket::close_code::none
                              ? kNoStatusReceived
                              : static_cast<std::uint16_t>(reason.code);
        End(code, std::string(reason.reason.c_str()));
    }

    void End(std::uint16_t code, std::string reason) {
        if (ended_) {
            return;
        }
        // Set before anything else, so that a second end does nothing and later read completions
        // return at once.
        ended_ = true;
        open_ = false;
        for (auto& send : outgoing_) {
            send.source.TrySetException(ToException(asio::error::operation_aborted));
        }
        outgoing_.clear();
        resolver_.cancel();
        // Closes the socket but keeps the stream object, because operations still pending on it
        // have yet to complete with an error.
        WithStream([](auto& ws) {
            error_code ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
        });
        // Comes last, when the state is settled and the waiting sends have been failed.
        if (!released_) {
            closed.Raise({code, std::move(reason)});
        }
    }

    // Declared before the resolver, which is built on the service's context and must be destroyed
    // before it.
    std::shared_ptr<IoService> service_;
    tcp::resolver resolver_;
    // Declared before stream_, so the TLS stream is destroyed before the context it was made from.
    std::optional<asio::ssl::context> tls_;
    std::variant<std::monostate, std::unique_ptr<PlainStream>, std::unique_ptr<SecureStream>>
        stream_;
    websocket::response_type response_;
    beast::flat_buffer incoming_;
    std::deque<Outgoing> outgoing_;
    std::optional<websocket::close_reason> closing_;
    bool closeSent_ = false;
    bool writing_ = false;
    bool open_ = false;
    bool ended_ = false;
    // Atomic because Release sets it on the owner's thread; the flags above are used on the I/O
    // thread alone.
    std::atomic<bool> released_ = false;

    mutable std::mutex mutex_;  // guards what other threads read: protocols, the chosen one
    std::vector<std::string> protocols_;
    std::string protocol_;
};

class BeastMessageWebSocket final : public IMessageWebSocket {
public:
    explicit BeastMessageWebSocket(std::shared_ptr<IoService> service)
        : core_(std::make_shared<Core>(std::move(service))) {}
    // The pending read holds a reference to the core, so dropping core_ would leave the connection
    // open. Release closes it and silences the events.
    ~BeastMessageWebSocket() override { core_->Release(); }
    BeastMessageWebSocket(const BeastMessageWebSocket&) = delete;
    BeastMessageWebSocket& operator=(const BeastMessageWebSocket&) = delete;

    // Registers the core, not this handle, since the core is what the service can close.
    void Track(const std::shared_ptr<IoService>& service) { service->Shared()->Track(core_); }

    Task<void> ConnectAsync(std::string uri) override { return core_->Connect(std::move(uri)); }
    MessageWebSocketInformation Information() const override { return core_->Information(); }
    void SetSupportedProtocols(std::vector<std::string> protocols) override {
        core_->SetProtocols(std::move(protocols));
    }
    Task<void> SendAsync(Bytes bytes) override { return core_->Send(std::move(bytes)); }
    void Close(std::int32_t code, std::string reason) override {
        // Runs on the caller's thread before anything is posted, so an exception from it leaves
        // the connection as it was.
        ValidateClose(code, reason);
        core_->CloseWith(
            websocket::close_reason(static_cast<websocket::close_code>(code), reason));
    }
    // A default close_reason has no code, so the close frame goes out without a status.
    void CloseWithoutStatus() override { core_->CloseWith(websocket::close_reason{}); }
    Event<MessageReceivedEventArgs>& MessageReceived() override { return core_->messageReceived; }
    Event<WebSocketClosedEventArgs>& Closed() override { return core_->closed; }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace

// Without a service the socket starts one of its own, which its core then keeps alive. Sockets
// given the same service share its I/O context.
std::shared_ptr<IMessageWebSocket> CreateBeastMessageWebSocket(std::shared_ptr<IoService> service) {
    if (!service) {
        service = IoService::Start("websocket");
    }
    auto socket = std::make_shared<BeastMessageWebSocket>(service);
    socket->Track(service);
    return socket;
}

}  // namespace plat::net
