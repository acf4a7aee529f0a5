/*
 * Implements the platform's stream socket and listener interfaces with Boost.Asio, for TCP and for
 * already connected local descriptors. The public objects are thin handles over shared cores: a
 * call creates a completion source, posts the work to the I/O context and returns the task, and a
 * completion handler settles the source later. Handlers hold a shared pointer to their core, so
 * the handles' destructors close the core explicitly instead of waiting for its last reference. A
 * listener accepts once it is bound and hands each connection to its event as a ready socket.
 */
#include "plat/net/AsioSockets.h"

#include <atomic>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "AsioErrors.h"
#include "IoThread.h"
#include "plat/TaskCompletionSource.h"

namespace plat::net {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

using detail::ToException;

// Work refused before it reaches the socket fails with the same exception as work cancelled in
// flight, so callers have one case to handle.
std::exception_ptr Aborted() {
    return ToException(asio::error::operation_aborted);
}

template <typename T>
TaskCompletionSource<T> NewSource() {
    return detail::NewAsyncSource<T>();
}

// The socket and everything done with it, owned by the I/O thread: every access to `socket`
// is posted there, so it is never touched by two threads.
template <typename Socket>
class SocketCore : public std::enable_shared_from_this<SocketCore<Socket>> {
public:
    explicit SocketCore(Socket socket) : socket_(std::move(socket)) {}

    // With Partial, whatever arrives first is enough; otherwise async_read goes on until count
    // bytes are in or the stream ends. Say count is 10 without Partial and the peer sends 4 bytes
    // and shuts down: this read gives 4 bytes and the next gives none. An empty result for a
    // nonzero count therefore means the end of the stream.
    Task<Bytes> Read(std::uint32_t count, InputStreamOptions options) {
        auto source = NewSource<Bytes>();
        asio::post(detail::IoContext(), [self = this->shared_from_this(), source, count, options] {
            // Tested before input_ended_, so a read after CloseInput fails even when the stream
            // had already ended.
            if (self->closed_ || self->input_closed_) {
                source.TrySetException(Aborted());
                return;
            }
            // A stream that ended stays ended; the reactor is not asked again.
            if (count == 0 || self->input_ended_) {
                source.TrySetResult(Bytes{});
                return;
            }
            // Shared because the buffer must outlive this lambda; the completion handler holds it
            // while asio fills it.
            auto buffer = std::make_shared<Bytes>(count);
            auto done = [self, source, buffer](const error_code& ec, std::size_t n) {
                // The end of the stream is a normal result: the n bytes that came before it are
                // still delivered.
                if (ec && ec != asio::error::eof) {
                    source.TrySetException(self->closed_ ? Aborted() : ToException(ec));
                    return;
                }
                if (ec == asio::error::eof) {
                    self->input_ended_ = true;
                }
                buffer->resize(n);
                source.TrySetResult(std::move(*buffer));
            };
            if (options == InputStreamOptions::Partial) {
                self->socket_.async_read_some(asio::buffer(*buffer), std::move(done));
            } else {
                asio::async_read(self->socket_, asio::buffer(*buffer), std::move(done));
            }
        });
        return source.GetTask();
    }

    // async_write finishes only when the whole buffer is written or an error occurs, so success
    // reports the full size. Writes are not queued here; a caller waits for one task before
    // starting the next write.
    Task<std::uint32_t> Write(Bytes bytes) {
        auto source = NewSource<std::uint32_t>();
        auto data = std::make_shared<Bytes>(std::move(bytes));
        asio::post(detail::IoContext(), [self = this->shared_from_this(), source, data] {
            if (self->closed_ || self->output_closed_) {
                source.TrySetException(Aborted());
                return;
            }
            asio::async_write(
                self->socket_, asio::buffer(*data),
                [self, source, data](const error_code& ec, std::size_t n) {
                    if (ec) {
                        source.TrySetException(self->closed_ ? Aborted() : ToException(ec));
                    } else {
                        source.TrySetResult(static_cast<std::uint32_t>(n));
                    }
                });
        });
        return source.GetTask();
    }

    // The flag refuses later reads, while output goes on working. A shutdown error, as on a socket
    // that is not connected, does not matter because the flag is already set.
    void CloseInput() {
        asio::post(detail::IoContext(), [self = this->shared_from_this()] {
            self->input_closed_ = true;
            error_code ignored;
            self->socket_.shutdown(Socket::shutdown_receive, ignored);
        });
    }

    void CloseOutput() {
        asio::post(detail::IoContext(), [self = this->shared_from_this()] {
            self->output_closed_ = true;
            error_code ignored;
            self->socket_.shutdown(Socket::shutdown_send, ignored);
        });
    }

    void Close() {
        // The exchange lets one call through from any thread, so an explicit Close followed by the
        // handle's destructor posts a single close.
        if (close_requested_.exchange(true)) {
            return;
        }
        asio::post(detail::IoContext(), [self = this->shared_from_this()] {
            // Set before the socket closes: the handlers that the close cancels run later on this
            // thread, find the flag set and report an abort.
            self->closed_ = true;
            error_code ignored;
            self->socket_.close(ignored);
        });
    }

    // I/O thread only.
    Socket& socket() { return socket_; }
    [[nodiscard]] bool closed() const { return closed_; }

private:
    Socket socket_;
    std::atomic<bool> close_requested_{false};
    bool closed_ = false;  // I/O thread only, like the flags below
    bool input_closed_ = false;
    bool output_closed_ = false;
    bool input_ended_ = false;
};

// Holds the core, not the socket handle, so a stream kept after the handle has gone can still be
// called; its operations then fail as aborted.
template <typename Socket>
class CoreInputStream final : public IInputStream {
public:
    explicit CoreInputStream(std::shared_ptr<SocketCore<Socket>> core) : core_(std::move(core)) {}
    Task<Bytes> ReadAsync(std::uint32_t count, InputStreamOptions options) override {
        return core_->Read(count, options);
    }
    void Close() override { core_->CloseInput(); }

private:
    std::shared_ptr<SocketCore<Socket>> core_;
};

template <typename Socket>
class CoreOutputStream final : public IOutputStream {
public:
    explicit CoreOutputStream(std::shared_ptr<SocketCore<Socket>> core) : core_(std::move(core)) {}
    Task<std::uint32_t> WriteAsync(Bytes bytes) override { return core_->Write(std::move(bytes)); }
    void Close() override { core_->CloseOutput(); }

private:
    std::shared_ptr<SocketCore<Socket>> core_;
};

// A socket over a SocketCore. Releasing the last handle closes the connection; operations
// still in flight keep the core alive until they complete.
template <typename Socket>
class CoreSocket : public IStreamSocket {
public:
    explicit CoreSocket(Socket socket)
        : core_(std::make_shared<SocketCore<Socket>>(std::move(socket))),
          input_(std::make_shared<CoreInputStream<Socket>>(core_)),
          output_(std::make_shared<CoreOutputStream<Socket>>(core_)) {}
    ~CoreSocket() override { core_->Close(); }

    std::shared_ptr<IInputStream> InputStream() override { return input_; }
    std::shared_ptr<IOutputStream> OutputStream() override { return output_; }
    void Close() override { core_->Close(); }

protected:
    std::shared_ptr<SocketCore<Socket>> core_;

private:
    std::shared_ptr<IInputStream> input_;
    std::shared_ptr<IOutputStream> output_;
};

class TcpSocket final : public CoreSocket<asio::ip::tcp::socket> {
public:
    using CoreSocket::CoreSocket;
    // The socket starts unopened; async_connect opens it with the endpoint's protocol, IPv4 or
    // IPv6. The inherited constructor takes connections that a listener accepted.
    TcpSocket() : CoreSocket(asio::ip::tcp::socket(detail::IoContext())) {}

    Task<void> ConnectAsync(std::string host, std::string service,
                            SocketProtectionLevel /*level*/) override {
        auto source = NewSource<void>();
        asio::ip::tcp::endpoint endpoint;
        try {
            const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host);
            endpoint =
                asio::ip::tcp::endpoint(address, static_cast<std::uint16_t>(std::stoul(service)));
        } catch (const std::exception&) {
            source.TrySetException(std::make_exception_ptr(
                PlatformException(kFail, std::string("Bad address: ") + host + ":" + service)));
            return source.GetTask();
        }
        asio::post(detail::IoContext(), [core = core_, source, endpoint] {
            // Needed because async_connect would open a closed socket again.
            if (core->closed()) {
                source.TrySetException(Aborted());
                return;
            }
            core->socket().async_connect(endpoint, [core, source](const error_code& ec) {
                if (!ec) {
                    source.TrySetResult();
                    return;
                }
                // Leave the socket as it was before, so that the connect can be tried again.
                error_code ignored;
                core->socket().close(ignored);
                source.TrySetException(core->closed() ? Aborted() : ToException(ec));
            });
        });
        return source.GetTask();
    }
};

// The descriptor must be a connected local (Unix domain) stream socket. Asio takes it over and
// closes it with the core, so the caller must not close it as well.
class DescriptorSocket final : public CoreSocket<asio::local::stream_protocol::socket> {
public:
    explicit DescriptorSocket(int fd)
        : CoreSocket(asio::local::stream_protocol::socket(detail::IoContext(),
                                                          asio::local::stream_protocol(), fd)) {}

    // The descriptor came connected, so the arguments are ignored and the task is already
    // complete.
    Task<void> ConnectAsync(std::string, std::string, SocketProtectionLevel) override {
        return FromResultVoid();
    }

private:
    static Task<void> FromResultVoid() {
        auto source = NewSource<void>();
        source.TrySetResult();
        return source.GetTask();
    }
};

// The acceptor and its accept loop, owned by the I/O thread like a SocketCore.
class ListenerCore final : public std::enable_shared_from_this<ListenerCore> {
public:
    ListenerCore() : acceptor_(detail::IoContext()) {}

    // Listens on the IPv4 loopback address, so other machines cannot connect. Each setup step runs
    // only if those before it succeeded, which leaves the first error in ec.
    Task<void> Bind(std::uint16_t port) {
        auto source = NewSource<void>();
        asio::post(detail::IoContext(), [self = shared_from_this(), source, port] {
            if (self->closed_) {
                source.TrySetException(Aborted());
                return;
            }
            error_code ec;
            const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
            self->acceptor_.open(endpoint.protocol(), ec);
            if (!ec) self->acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
            if (!ec) self->acceptor_.bind(endpoint, ec);
            if (!ec) self->acceptor_.listen(asio::socket_base::max_listen_connections, ec);
            if (ec) {
                // Undoes a partial setup, so that a later Bind can open the acceptor again.
                error_code ignored;
                self->acceptor_.close(ignored);
                source.TrySetException(ToException(ec));
                return;
            }
            // Read back because a bind to port 0 lets the system choose the number. Stored before
            // the task completes, so LocalPort is right by then.
            self->port_.store(self->acceptor_.local_endpoint().port());
            self->AcceptNext();
            source.TrySetResult();
        });
        return source.GetTask();
    }

    void Close() {
        if (close_requested_.exchange(true)) {
            return;
        }
        asio::post(detail::IoContext(), [self = shared_from_this()] {
            self->closed_ = true;
            error_code ignored;
            self->acceptor_.close(ignored);
        });
    }

    Event<std::shared_ptr<IStreamSocket>> received;
    std::atomic<std::uint16_t> port_{0};

private:
    // I/O thread only.
    void AcceptNext() {
        // One accept is pending at a time. Its handler keeps the core alive while the loop runs,
        // so dropping the listener would not stop it; the listener's destructor has to call Close,
        // which cancels the accept and frees that reference.
        acceptor_.async_accept(
            [self = shared_from_this()](const error_code& ec, asio::ip::tcp::socket socket) {
                if (ec || self->closed_) {
                    return;
                }
                // If no subscriber keeps this handle, its destructor closes the new connection.
                self->received.Raise(std::make_shared<TcpSocket>(std::move(socket)));
                if (!self->closed_) {
                    self->AcceptNext();
                }
            });
    }

    asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> close_requested_{false};
    bool closed_ = false;  // I/O thread only
};

// Releasing the last handle stops accepting.
class TcpListener final : public TcpStreamSocketListener {
public:
    ~TcpListener() override { core_->Close(); }

    Event<std::shared_ptr<IStreamSocket>>& ConnectionReceived() override { return core_->received; }

    Task<void> BindServiceNameAsync(std::string serviceName,
                                    SocketProtectionLevel /*level*/) override {
        std::uint16_t port = 0;
        try {
            // An empty name asks for port 0, a free port of the system's choice.
            port = serviceName.empty() ? 0 : static_cast<std::uint16_t>(std::stoul(serviceName));
        } catch (const std::exception&) {
            auto source = NewSource<void>();
            source.TrySetException(std::make_exception_ptr(
                PlatformException(kFail, "Bad service name: " + serviceName)));
            return source.GetTask();
        }
        return core_->Bind(port);
    }

    void Close() override { core_->Close(); }

    // Gives 0 until a bind has succeeded and keeps the last bound port after Close.
    std::uint16_t LocalPort() const override { return core_->port_.load(); }

private:
    std::shared_ptr<ListenerCore> core_ = std::make_shared<ListenerCore>();
};

}  // namespace

std::shared_ptr<IStreamSocket> CreateTcpStreamSocket() {
    return std::make_shared<TcpSocket>();
}

std::shared_ptr<TcpStreamSocketListener> TcpStreamSocketListener::Create() {
    return std::make_shared<TcpListener>();
}

std::shared_ptr<IStreamSocket> AdoptConnectedSocket(int fd) {
    return std::make_shared<DescriptorSocket>(fd);
}

}  // namespace plat::net
