/*
 * Serves background-task activations from other processes over a Unix socket, one host per runtime
 * directory. Start takes the lock, opens the socket and sets AcceptLoop going, which gives each
 * accepted connection a ReadLoop; decoded frames reach Activate or Cancel, which drive the
 * platform. When an instance ends, the platform calls back into Ended, which tells the connected
 * clients and completes all_ended after the last one. The loops and the server object share one
 * State, whose mutex guards the instance map, the connections and the two flags, and is released
 * before a write or a call into the platform.
 */
#include "plat/appmodel/BackgroundTaskHostServer.h"

#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "PrivateFolder.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"
#include "plat/net/UnixSockets.h"

namespace plat::appmodel {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

struct BackgroundTaskHostServer::State : std::enable_shared_from_this<State> {
    Options options;
    UniqueFd lock;
    std::shared_ptr<net::UnixListener> listener;

    std::mutex mutex;
    bool closed = false;
    // Stays true after the first instance, so a host that has become idle again does not count as
    // unused.
    bool started = false;
    // Running instances and their tasks (an empty guid for those the host started itself).
    std::map<Guid, Guid> instances;
    std::vector<std::shared_ptr<net::IByteStream>> connections;
    TaskCompletionSource<void> all_ended{TaskCreationOptions::RunContinuationsAsynchronously};

    static FireAndForget AcceptLoop(std::shared_ptr<State> state) {
        const auto listener = state->listener;
        while (true) {
            std::shared_ptr<net::IByteStream> stream;
            try {
                stream = co_await listener->AcceptAsync();
            } catch (const std::exception&) {
                co_return;  // closed
            }
            const auto peer = stream->Peer();
            // Only processes of the same user are served. Add fails once the server is closed, so
            // a connection accepted during Close is shut here.
            if (!peer || peer->uid != ::getuid() || !state->Add(stream)) {
                stream->Close();
                continue;
            }
            ReadLoop(state, stream);
        }
    }

    static FireAndForget ReadLoop(std::shared_ptr<State> state,
                                  std::shared_ptr<net::IByteStream> stream) {
        // A frame may be split over several reads, so one reader lives as long as the connection.
        hostframes::Reader reader;
        while (true) {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = co_await stream->ReadSomeAsync(kReadChunk);
            } catch (const std::exception&) {
                break;
            }
            if (bytes.empty()) {
                break;
            }
            bool refused = false;
            try {
                reader.Append(bytes.data(), bytes.size());
                while (auto frame = reader.Next()) {
                    state->Handle(stream, *frame);
                }
            } catch (const FormatException&) {
                // Malformed input ends this connection only; the frames before it have already
                // been handled.
                refused = true;
            }
            if (refused) {
                break;
            }
        }
        state->Remove(stream);
        stream->Close();
    }

    bool Add(const std::shared_ptr<net::IByteStream>& stream) {
        // The check and the insertion share a lock with Close, so a stream is either refused here
        // or closed there.
        std::lock_guard guard(mutex);
        if (closed) {
            return false;
        }
        connections.push_back(stream);
        return true;
    }

    void Remove(const std::shared_ptr<net::IByteStream>& stream) {
        std::lock_guard guard(mutex);
        std::erase(connections, stream);
    }

    void Handle(const std::shared_ptr<net::IByteStream>& stream, const hostframes::Frame& frame) {
        if (const auto* activation = std::get_if<hostframes::Activate>(&frame)) {
            Activate(*activation);
        } else if (const auto* cancel = std::get_if<hostframes::Cancel>(&frame)) {
            Cancel(stream, *cancel);
        }
        // "canceled" and "ended" travel the other way; a client sending them is ignored.
    }

    void Activate(const hostframes::Activate& activation) {
        {
            std::lock_guard guard(mutex);
            // An instance id that is already running is ignored, so a repeated frame does not
            // start it twice.
            if (closed || instances.contains(activation.instance)) {
                return;
            }
            // Entered before RunHosted, since a short task may end on a pool thread before that
            // call returns, and Ended ignores ids it does not find.
            instances.emplace(activation.instance, activation.task);
            started = true;
        }
        auto run = options.run;
        auto entry_point = activation.entryPoint;
        (void)options.platform->RunHosted(
            activation,
            [run = std::move(run), entry_point = std::move(entry_point)](
                std::shared_ptr<IBackgroundTaskInstance> instance) {
                if (run) {
                    run(entry_point, std::move(instance));
                }
            },
            [weak = weak_from_this(), id = activation.instance](std::exception_ptr) {
                // A strong reference would make a cycle: this state holds the platform, which
                // holds the instance and this callback.
                if (auto state = weak.lock()) {
                    state->Ended(id, true);
                }
            });
    }

    // Matches by instance or by task: with A and B running for task T, a cancel of T lists and
    // cancels both. The answer goes out even when nothing matches.
    void Cancel(const std::shared_ptr<net::IByteStream>& stream, const hostframes::Cancel& cancel) {
        hostframes::Canceled answer;
        answer.task = cancel.task;
        {
            std::lock_guard guard(mutex);
            for (const auto& [instance, task] : instances) {
                if ((cancel.instance && *cancel.instance == instance) ||
                    (cancel.task && *cancel.task == task)) {
                    answer.instances.push_back(instance);
                }
            }
        }
        // The answer is queued before any of those ends can be.
        Detach(stream->WriteAllAsync(hostframes::Encode(answer)));
        // The ids are a snapshot, so one may have ended since; CancelInstance then returns false,
        // which changes nothing here.
        for (const auto& instance : answer.instances) {
            (void)options.platform->CancelInstance(instance, cancel.reason);
        }
    }

    void Ended(const Guid& instance, bool announce) {
        std::vector<std::shared_ptr<net::IByteStream>> told;
        bool last = false;
        {
            std::lock_guard guard(mutex);
            // An id that is unknown or has already ended stops here, so an end is announced and
            // counted once.
            if (instances.erase(instance) == 0) {
                return;
            }
            if (announce) {
                told = connections;
            }
            last = started && instances.empty();
        }
        std::vector<Task<void>> writes;
        const auto bytes = hostframes::Encode(hostframes::Ended{instance});
        for (const auto& connection : told) {
            writes.push_back(connection->WriteAllAsync(bytes));
        }
        // The last end holds all_ended back until its frames are written or have failed, because
        // RunTaskHost closes the connections on that signal.
        if (last) {
            CompleteAfter(shared_from_this(), std::move(writes));
        } else {
            for (auto& write : writes) {
                Detach(std::move(write));
            }
        }
    }

    static FireAndForget CompleteAfter(std::shared_ptr<State> state, std::vector<Task<void>> writes) {
        for (auto& write : writes) {
            try {
                co_await write.ConfigureAwait(false);
            } catch (const std::exception&) {
                // That connection has gone; the others still hear of the end.
            }
        }
        state->all_ended.TrySetResult();
    }

    // `only_unused`: close only when no instance has run.
    bool Close(bool only_unused = false) {
        std::vector<std::shared_ptr<net::IByteStream>> open;
        {
            std::lock_guard guard(mutex);
            // Activate tests closed under the same lock: either its instance comes first and an
            // only_unused close is refused, or the close wins and the activation is dropped.
            if (closed || (only_unused && started)) {
                return false;
            }
            closed = true;
            open.swap(connections);
        }
        listener->Close();
        for (const auto& connection : open) {
            connection->ShutdownWrite();
            connection->Close();
        }
        // Released last, so a new host can take the lock only after this listener has closed.
        lock.Reset();
        return true;
    }
};

std::shared_ptr<BackgroundTaskHostServer> BackgroundTaskHostServer::Start(Options options) {
    if (options.runtimeDirectory.empty() || options.runtimeDirectory.is_relative() ||
        !options.io || !options.platform) {
        throw ArgumentException(
            "The task host needs an absolute runtime directory, an I/O service and a platform.");
    }
    const auto socket_path = BackgroundTaskHostClient::SocketPath(options.runtimeDirectory);
    if (!detail::EnsurePrivateFolder(socket_path.parent_path())) {
        throw PlatformException(net::kAccessDenied,
                                "The task host's folder is not a private one of ours.");
    }
    auto state = std::make_shared<State>();
    state->lock = detail::OpenLockFile(options.runtimeDirectory / std::string(kLockName));
    if (!state->lock.Valid()) {
        throw PlatformException(net::kAccessDenied, "The task host's lock cannot be opened.");
    }
    // Fails at once instead of waiting. The lock comes before the socket, so a second host gives
    // up without touching the first one's socket.
    if (::flock(state->lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        throw PlatformException(net::kAlreadyExists,
                                "Another background task host runs for this user.");
    }
    state->listener = net::UnixListener::Create(options.io, socket_path);
    // Must be in place before AcceptLoop starts, as the first activation already reads them.
    state->options = std::move(options);
    State::AcceptLoop(state);
    return std::make_shared<BackgroundTaskHostServer>(std::move(state));
}

BackgroundTaskHostServer::BackgroundTaskHostServer(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

// AcceptLoop owns the state too, so dropping the server object alone would not stop it.
BackgroundTaskHostServer::~BackgroundTaskHostServer() { Close(); }

void BackgroundTaskHostServer::Track(const Guid& instance) {
    std::lock_guard guard(state_->mutex);
    state_->instances.emplace(instance, Guid::Empty());
    state_->started = true;
}

// Sends no frame to clients, yet still completes all_ended if this was the last instance.
void BackgroundTaskHostServer::Untrack(const Guid& instance) { state_->Ended(instance, false); }

Task<void> BackgroundTaskHostServer::AllEnded() const { return state_->all_ended.GetTask(); }

bool BackgroundTaskHostServer::CloseIfUnused() { return state_->Close(true); }

void BackgroundTaskHostServer::Close() { (void)state_->Close(); }

}  // namespace plat::appmodel
