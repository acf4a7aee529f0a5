/*
 * Serves and opens Unix domain stream sockets on Boost.Asio, turning completion handlers into
 * tasks. Accepted and outgoing connections both end in MakeStream, which reads the peer's
 * credentials and puts a StreamCore behind a SocketStream. Stream operations post their work to
 * the I/O thread, where the socket and its state are used without a lock; the listener's queues
 * are shared with callers and guarded by its mutex instead. Closing fails pending work with
 * kOperationAborted, and a read, write or connect whose post is refused ends the same way.
 */
#include "plat/net/UnixSockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "plat/TaskCompletionSource.h"

namespace plat::net {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using LocalSocket = asio::local::stream_protocol::socket;

std::exception_ptr Aborted() {
    return std::make_exception_ptr(
        PlatformException(kOperationAborted, "The I/O operation has been aborted."));
}

std::exception_ptr Refused() {
    return std::make_exception_ptr(
        PlatformException(kConnectionRefused, "The connection was refused."));
}

// Folds Asio errors into the few codes callers can tell apart. A bad descriptor counts as aborted
// because it is what an operation meets on a socket that is already closed. A missing socket file
// counts as refused, since either way nobody is listening; the rest becomes kFail with the
// system's text.
std::exception_ptr ToException(const error_code& ec) {
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
        return Aborted();
    }
    if (ec == asio::error::connection_refused ||
        ec == boost::system::errc::no_such_file_or_directory) {
        return Refused();
    }
    return std::make_exception_ptr(PlatformException(kFail, ec.message()));
}

// Sources are often completed on the I/O thread; running continuations asynchronously keeps a
// caller's code from executing there and holding up the other sockets.
template <typename T>
TaskCompletionSource<T> NewSource() {
    return TaskCompletionSource<T>(TaskCreationOptions::RunContinuationsAsynchronously);
}

[[noreturn]] void ThrowSystem(int error, const std::string& what) {
    throw PlatformException(kFail, what + ": " + std::strerror(error));
}

// Must run before the path reaches a sockaddr_un, whose path field has a small fixed size. The
// length is in bytes of the native path.
void CheckPathLength(const std::filesystem::path& path) {
    if (path.native().size() > kMaxSocketPathLength || path.empty()) {
        throw ArgumentException("The socket path is empty or longer than " +
                                    std::to_string(kMaxSocketPathLength) + " bytes.",
                                "path", nullptr);
    }
}

// Asks the kernel for the process at the other end, so the ids do not depend on anything the peer
// sends. Throws when the socket option cannot be read.
PeerCredentials CredentialsOf(int fd) {
    PeerCredentials peer;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        ThrowSystem(errno, "SO_PEERCRED");
    }
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    // The executable is optional: if the link cannot be read, for example because the process has
    // exited, the ids are still returned without it.
    std::error_code ignored;
    const auto exe = std::filesystem::read_symlink(
        std::filesystem::path("/proc") / std::to_string(credentials.pid) / "exe", ignored);
    if (!ignored) {
        peer.executable = exe.string();
    }
    return peer;
}

// A connected local socket and everything done with it. The socket and the flags are touched
// on the I/O thread only: every operation is posted there.
class StreamCore final : public detail::IoObject, public std::enable_shared_from_this<StreamCore> {
public:
    StreamCore(std::shared_ptr<detail::IoShared> io, LocalSocket socket, PeerCredentials peer)
        : io_(std::move(io)), socket_(std::move(socket)), peer_(std::move(peer)) {}

    // Completes with whatever arrives first, up to `maxBytes`; an empty result means the end of
    // input, or that zero bytes were asked for. The handlers hold `self`, so the core outlives a
    // read in progress.
    Task<Bytes> Read(std::size_t maxBytes) {
        auto source = NewSource<Bytes>();
        const bool posted = io_->Post([self = shared_from_this(), source, maxBytes] {
            if (self->closed_) {
                source.TrySetException(Aborted());
                return;
            }
            if (maxBytes == 0 || self->input_ended_) {
                source.TrySetResult(Bytes{});
                return;
            }
            // Asio writes into this memory after the lambda has returned, so the handler shares
            // ownership of the buffer.
            auto buffer = std::make_shared<Bytes>(maxBytes);
            self->socket_.async_read_some(
                asio::buffer(*buffer), [self, source, buffer](const error_code& ec, std::size_t n) {
                    // A reset is treated like an orderly end. The flag makes later reads return
                    // empty at once without touching the socket.
                    if (ec == asio::error::eof || ec == asio::error::connection_reset) {
                        self->input_ended_ = true;
                        source.TrySetResult(Bytes{});
                        return;
                    }
                    if (ec) {
                        source.TrySetException(self->closed_ ? Aborted() : ToException(ec));
                        return;
                    }
                    // Cuts the buffer to what was received: with `maxBytes` 4096 and 10 bytes
                    // available, the caller gets 10.
                    buffer->resize(n);
                    source.TrySetResult(std::move(*buffer));
                });
        });
        if (!posted) {
            source.TrySetException(Aborted());
        }
        return source.GetTask();
    }

    // Queues the bytes and completes once all of them are written or the write fails. Only one
    // async_write runs at a time, because it may take several partial writes and a second one
    // could slip its bytes in between.
    Task<void> Write(Bytes bytes) {
        auto source = NewSource<void>();
        const bool posted =
            io_->Post([self = shared_from_this(), source, data = std::move(bytes)]() mutable {
                if (self->closed_ || self->shutdown_requested_) {
                    source.TrySetException(Aborted());
                    return;
                }
                self->writes_.push_back({std::move(data), source});
                // When a write is already running, its handler calls WriteNext and picks this
                // entry up in turn.
                if (!self->writing_) {
                    self->WriteNext();
                }
            });
        if (!posted) {
            source.TrySetException(Aborted());
        }
        return source.GetTask();
    }

    // Ends the sending side after the writes already queued. After Write(A), Write(B),
    // ShutdownWrite(), both A and B go out first, while a later Write(C) fails as aborted.
    void ShutdownWrite() {
        (void)io_->Post([self = shared_from_this()] {
            self->shutdown_requested_ = true;
            if (!self->writing_) {
                self->ShutdownNow();
            }
        });
    }

    void Close() override {
        // Callable from any thread and more than once; only the first call posts the close.
        if (close_requested_.exchange(true)) {
            return;
        }
        (void)io_->Post([self = shared_from_this()] {
            self->closed_ = true;
            error_code ignored;
            // Closing cancels the operations in progress, but their handlers still run later. The
            // write handler then finds `writes_` empty and must not complete anything a second
            // time.
            self->socket_.close(ignored);
            auto writes = std::move(self->writes_);
            self->writes_.clear();
            for (auto& pending : writes) {
                pending.done.TrySetException(Aborted());
            }
        });
    }

    [[nodiscard]] const PeerCredentials& Peer() const noexcept { return peer_; }

private:
    struct PendingWrite {
        Bytes data;
        TaskCompletionSource<void> done;
    };

    // I/O thread only.
    void WriteNext() {
        if (writes_.empty()) {
            writing_ = false;
            if (shutdown_requested_) {
                ShutdownNow();
            }
            return;
        }
        writing_ = true;
        // The entry stays at the front until the handler runs, because Asio reads from its buffer.
        // Appending to a std::deque does not move existing elements, so new writes leave that
        // buffer in place.
        asio::async_write(socket_, asio::buffer(writes_.front().data),
                          [self = shared_from_this()](const error_code& ec, std::size_t) {
                              if (self->writes_.empty()) {
                                  return;  // closed meanwhile; the close failed them
                              }
                              // Copied out first, since pop_front destroys the entry.
                              auto done = self->writes_.front().done;
                              self->writes_.pop_front();
                              if (ec) {
                                  done.TrySetException(self->closed_ ? Aborted() : ToException(ec));
                              } else {
                                  done.TrySetResult();
                              }
                              self->WriteNext();
                          });
    }

    // Shuts down the sending direction only, so the peer sees the end of input while reads here go
    // on. Does nothing after a close or an earlier shutdown.
    void ShutdownNow() {
        if (!closed_ && !shut_down_) {
            shut_down_ = true;
            error_code ignored;
            socket_.shutdown(LocalSocket::shutdown_send, ignored);
        }
    }

    std::shared_ptr<detail::IoShared> io_;
    LocalSocket socket_;
    PeerCredentials peer_;
    // Set on the calling thread at once, whereas `closed_` follows when the posted close runs on
    // the I/O thread.
    std::atomic<bool> close_requested_{false};
    std::deque<PendingWrite> writes_;  // I/O thread only, like the flags below
    bool writing_ = false;
    // Asked for, but possibly still waiting for queued writes; `shut_down_` records that it was
    // done.
    bool shutdown_requested_ = false;
    bool shut_down_ = false;
    bool closed_ = false;
    bool input_ended_ = false;
};

// The handle callers own. It is separate from StreamCore because pending handlers keep the core
// alive: a core with a read in progress would not be destroyed, whereas dropping the last handle
// closes it and ends that read.
class SocketStream final : public IByteStream {
public:
    explicit SocketStream(std::shared_ptr<StreamCore> core) : core_(std::move(core)) {}
    ~SocketStream() override { core_->Close(); }

    Task<Bytes> ReadSomeAsync(std::size_t maxBytes) override { return core_->Read(maxBytes); }
    Task<void> WriteAllAsync(Bytes bytes) override { return core_->Write(std::move(bytes)); }
    void ShutdownWrite() override { core_->ShutdownWrite(); }
    void Close() override { core_->Close(); }
    std::optional<PeerCredentials> Peer() const override { return core_->Peer(); }

private:
    std::shared_ptr<StreamCore> core_;
};

std::shared_ptr<IByteStream> MakeStream(const std::shared_ptr<detail::IoShared>& io,
                                        LocalSocket socket) {
    // Must come before the move below, which leaves `socket` without a descriptor. If it throws,
    // `socket` is destroyed and the connection closes with it.
    auto peer = CredentialsOf(socket.native_handle());
    auto core = std::make_shared<StreamCore>(io, std::move(socket), std::move(peer));
    io->Track(core);
    return std::make_shared<SocketStream>(std::move(core));
}

// Makes the socket's directory private to us, or checks that it already is.
void EnsurePrivateDirectory(const std::filesystem::path& directory) {
    if (directory.empty()) {
        return;
    }
    struct stat info {};
    // lstat does not follow a symbolic link in the last component, so a link is seen as a link and
    // rejected below even when it points to a directory.
    if (lstat(directory.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            ThrowSystem(errno, "lstat " + directory.string());
        }
        // Missing parents are created first, each with mode 0700. The recursion stops at the
        // nearest ancestor that exists, and that one must pass the same checks; the ancestors
        // above it are not examined.
        EnsurePrivateDirectory(directory.parent_path());
        // EEXIST means another process created it in the meantime; the second lstat then judges
        // whatever is there now.
        if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            ThrowSystem(errno, "mkdir " + directory.string());
        }
        if (lstat(directory.c_str(), &info) != 0) {
            ThrowSystem(errno, "lstat " + directory.string());
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        throw PlatformException(kAccessDenied,
                                "Not a directory (or a symbolic link): " + directory.string());
    }
    // No permission bit for group or others may be set: 0700 & 077 is 0 and passes, 0750 & 077 is
    // 050 and fails.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        throw PlatformException(kAccessDenied,
                                "The directory is not private to this user: " + directory.string());
    }
}

// True when a listener answers at `path`.
bool SomeoneListens(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ThrowSystem(errno, "socket");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy has no bound of its own and relies on CheckPathLength, which UnixListener::Create
    // calls before Bind.
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    close(fd);
    // A full backlog (EAGAIN) still means a live listener.
    return result == 0 || error == EAGAIN || error == EINPROGRESS;
}

// Clears the way for binding `path`: a socket nobody answers on is removed.
void RemoveStaleSocket(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return;
        }
        ThrowSystem(errno, "lstat " + path.string());
    }
    // Only sockets are ever removed; a regular file, or a symbolic link even to a socket, stops
    // the bind with an error.
    if (!S_ISSOCK(info.st_mode)) {
        throw PlatformException(kAccessDenied, "Not a socket: " + path.string());
    }
    if (SomeoneListens(path)) {
        throw PlatformException(kAlreadyExists, "A live listener owns " + path.string());
    }
    // ENOENT is fine here: the file is gone, which is all that was wanted.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        ThrowSystem(errno, "unlink " + path.string());
    }
}

}  // namespace

// The listener's shared state, kept alive by posted work and handlers after the UnixListener is
// gone. Connections are accepted on demand: Accept queues a waiter and starts the accept loop,
// which stops when no waiter is left. A waiter is completed by whoever takes it out of `waiters`
// under the mutex (the accept handler, CancelWaiter or Close), so the three cannot compete for the
// same one.
struct UnixListener::Impl : detail::IoObject, std::enable_shared_from_this<UnixListener::Impl> {
    struct Waiter {
        std::uint64_t id;
        TaskCompletionSource<std::shared_ptr<IByteStream>> source;
        CancellationRegistration registration;
    };

    Impl(std::shared_ptr<detail::IoShared> service, std::filesystem::path socketPath)
        : io(std::move(service)), acceptor(io->context), path(std::move(socketPath)) {}

    // Runs on the creating thread, before any accept has been posted. The directory is checked
    // first and a leftover socket file removed next, because bind fails when the path exists.
    void Bind() {
        EnsurePrivateDirectory(path.parent_path());
        RemoveStaleSocket(path);
        error_code ec;
        const asio::local::stream_protocol::endpoint endpoint(path.string());
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error_code ignored;
            acceptor.close(ignored);
            // The path can be taken again between the removal above and the bind; that case is
            // reported like a live listener.
            throw PlatformException(ec == asio::error::address_in_use ? kAlreadyExists : kFail,
                                    "Cannot listen on " + path.string() + ": " + ec.message());
        }
        (void)chmod(path.c_str(), 0600);
        // Remembers which file this listener created, so that Close can recognise it.
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0) {
            device = info.st_dev;
            inode = info.st_ino;
        }
    }

    Task<std::shared_ptr<IByteStream>> Accept(CancellationToken token) {
        // Checked first, so a canceled token wins even over a connection that is ready or a closed
        // listener.
        if (token.IsCancellationRequested()) {
            return FromCanceled<std::shared_ptr<IByteStream>>();
        }
        auto source = NewSource<std::shared_ptr<IByteStream>>();
        auto task = source.GetTask();
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            if (closed) {
                return FromException<std::shared_ptr<IByteStream>>(Aborted());
            }
            // A connection can be left over when its waiter was canceled while the accept was in
            // progress. It goes to the next caller without a new accept.
            if (!ready.empty()) {
                auto stream = std::move(ready.front());
                ready.pop_front();
                return FromResult(std::move(stream));
            }
            id = ++lastWaiter;
            waiters.push_back({id, source, {}});
            StartAcceptLocked();
        }
        // Registered without the mutex, which CancelWaiter locks itself. The weak pointer avoids a
        // cycle, as the waiter holding this registration belongs to the listener.
        auto registration = token.Register([weak = weak_from_this(), id] {
            if (auto self = weak.lock()) {
                self->CancelWaiter(id);
            }
        });
        std::lock_guard lock(mutex);
        // Looked up by id, because the waiter may have moved within the queue or left it since the
        // lock was released.
        for (auto& waiter : waiters) {
            if (waiter.id == id) {
                waiter.registration = std::move(registration);
                break;
            }
        }
        // A waiter served or canceled meanwhile leaves `registration` to end here, outside
        // the callback: its callback finds no waiter.
        return task;
    }

    // Removes the waiter under the lock but completes it outside. An id that is no longer queued
    // was served, canceled or failed already, and nothing happens.
    void CancelWaiter(std::uint64_t id) {
        std::optional<Waiter> canceled;
        {
            std::lock_guard lock(mutex);
            for (auto it = waiters.begin(); it != waiters.end(); ++it) {
                if (it->id == id) {
                    canceled.emplace(std::move(*it));
                    waiters.erase(it);
                    break;
                }
            }
        }
        if (canceled) {
            canceled->source.TrySetCanceled();
            // Ending the registration from inside its own callback does not wait.
        }
    }

    // Caller holds `mutex`.
    void StartAcceptLocked() {
        if (accepting || closed) {
            return;
        }
        // Set before the post runs, so that further Accept calls in the meantime do not post
        // again; a refused post takes it back.
        accepting = true;
        if (!io->Post([self = shared_from_this()] { self->AcceptOne(); })) {
            accepting = false;
        }
    }

    // I/O thread only.
    void AcceptOne() {
        acceptor.async_accept(
            [self = shared_from_this()](const error_code& ec, LocalSocket socket) {
                std::shared_ptr<IByteStream> stream;
                if (!ec) {
                    try {
                        stream = MakeStream(self->io, std::move(socket));
                    } catch (const std::exception&) {
                        // The client went away before we could ask who it is: skip it.
                    }
                }
                std::optional<Waiter> served;
                {
                    std::lock_guard lock(self->mutex);
                    // A stream accepted after the close is dropped here, and its destructor closes
                    // the connection.
                    if (ec || self->closed) {
                        self->accepting = false;
                        return;  // Close() fails the waiters
                    }
                    if (stream) {
                        if (self->waiters.empty()) {
                            self->ready.push_back(std::move(stream));
                        } else {
                            // Taken out under the lock and completed after it, so the result is
                            // not set while the mutex is held.
                            served.emplace(std::move(self->waiters.front()));
                            self->waiters.pop_front();
                        }
                    }
                    if (self->waiters.empty()) {
                        self->accepting = false;
                    }
                }
                if (served) {
                    served->source.TrySetResult(std::move(stream));
                }
                bool more = false;
                {
                    std::lock_guard lock(self->mutex);
                    more = self->accepting;
                }
                if (more) {
                    self->AcceptOne();
                }
            });
    }

    // Only the first call acts. Both queues are emptied under the mutex; the streams and tasks are
    // then finished outside it.
    void Close() override {
        std::deque<Waiter> failed;
        std::deque<std::shared_ptr<IByteStream>> unclaimed;
        {
            std::lock_guard lock(mutex);
            if (closed) {
                return;
            }
            closed = true;
            failed = std::move(waiters);
            waiters.clear();
            unclaimed = std::move(ready);
            ready.clear();
        }
        struct stat info {};
        // Another listener may have bound the same path since; comparing device and inode with
        // those from Bind leaves its file alone.
        if (lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) {
            (void)unlink(path.c_str());
        }
        (void)io->Post([self = shared_from_this()] {
            error_code ignored;
            self->acceptor.close(ignored);
        });
        // Nobody will ever receive these connections, so they are closed for their clients' sake.
        for (auto& stream : unclaimed) {
            stream->Close();
        }
        for (auto& waiter : failed) {
            waiter.source.TrySetException(Aborted());
        }
    }

    std::shared_ptr<detail::IoShared> io;
    // Bind uses it on the creating thread; afterwards even the close is posted.
    asio::local::stream_protocol::acceptor acceptor;  // I/O thread only, once bound
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;

    std::mutex mutex;
    std::deque<Waiter> waiters;
    // Filled only while `waiters` is empty, and a waiter is added only while this is empty, so at
    // most one of the two queues holds anything.
    std::deque<std::shared_ptr<IByteStream>> ready;
    std::uint64_t lastWaiter = 0;
    bool accepting = false;
    bool closed = false;
};

UnixListener::UnixListener(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<UnixListener> UnixListener::Create(std::shared_ptr<IoService> io,
                                                   const std::filesystem::path& path) {
    CheckPathLength(path);
    auto impl = std::make_shared<Impl>(io->Shared(), path);
    // Before Track, so a listener that failed to bind throws without having been tracked.
    impl->Bind();
    io->Shared()->Track(impl);
    return std::make_shared<UnixListener>(std::move(impl));
}

// Needed because a pending accept handler holds the Impl; releasing the pointer alone would leave
// it listening.
UnixListener::~UnixListener() {
    impl_->Close();
}

Task<std::shared_ptr<IByteStream>> UnixListener::AcceptAsync(CancellationToken token) {
    return impl_->Accept(std::move(token));
}

void UnixListener::Close() {
    impl_->Close();
}

const std::filesystem::path& UnixListener::Path() const noexcept {
    return impl_->path;
}

// Reports every failure it handles, a bad path included, through the returned task.
Task<std::shared_ptr<IByteStream>> ConnectUnix(std::shared_ptr<IoService> io,
                                               std::filesystem::path path) {
    try {
        CheckPathLength(path);
    } catch (...) {
        return FromException<std::shared_ptr<IByteStream>>(std::current_exception());
    }
    auto source = NewSource<std::shared_ptr<IByteStream>>();
    auto shared = io->Shared();
    // Shared, since the socket must live until the connect handler has run. It is not opened here:
    // async_connect opens a closed socket itself.
    auto socket = std::make_shared<LocalSocket>(shared->context);
    const bool posted = shared->Post([io = shared, socket, source, path = std::move(path)] {
        socket->async_connect(asio::local::stream_protocol::endpoint(path.string()),
                              [io, socket, source](const error_code& ec) {
                                  if (ec) {
                                      source.TrySetException(ToException(ec));
                                      return;
                                  }
                                  try {
                                      source.TrySetResult(MakeStream(io, std::move(*socket)));
                                  } catch (...) {
                                      // MakeStream throws if the credentials cannot be read;
                                      // caught here, this fails the task instead of escaping into
                                      // the I/O loop.
                                      source.TrySetException(std::current_exception());
                                  }
                              });
    });
    if (!posted) {
        source.TrySetException(Aborted());
    }
    return source.GetTask();
}

}  // namespace plat::net
