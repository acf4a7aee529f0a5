#include "plat/appmodel/BackgroundTaskHostClient.h"

#include "ChildProcessAttributes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "plat/Exception.h"
#include "plat/PosixFile.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"
#include "PrivateFolder.h"

extern char** environ;

namespace plat::appmodel {
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

UniqueFd OpenPidFd(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto step = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (step < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<std::size_t>(step);
    }
    return true;
}

std::exception_ptr HostGone(const std::string& why) {
    return std::make_exception_ptr(
        InvalidOperationException("The background task host ended the task: " + why));
}

struct CancelCommand {
    Guid task;
    BackgroundTaskCancellationReason reason;
};
struct SyncCommand {
    TaskCompletionSource<void> done{TaskCreationOptions::RunContinuationsAsynchronously};
};
using Command = std::variant<hostframes::Activate, CancelCommand, SyncCommand>;

}  // namespace

class BackgroundTaskHostClient::Impl {
public:
    explicit Impl(Options options)
        : options_(std::move(options)),
          socket_path_(SocketPath(options_.runtimeDirectory)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (!wake_.Valid()) {
            throw PlatformException(HResults::Fail, "The link to the task host has no wake-up.");
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        Wake();
        thread_.join();
    }

    void SetEndedHandler(EndedHandler handler) {
        std::lock_guard lock(mutex_);
        ended_ = std::move(handler);
    }

    void Enqueue(Command command) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(command));
        }
        Wake();
    }

    std::vector<std::string> FrameRecord() const {
        std::lock_guard lock(mutex_);
        return record_;
    }

    std::optional<pid_t> HostPid() const {
        std::lock_guard lock(mutex_);
        return host_pid_;
    }

private:
    struct Tracked {
        Guid task;
        std::optional<SteadyClock::time_point> kill_at;
    };
    struct Child {
        pid_t pid;
        UniqueFd pidfd;
    };

    void Wake() {
        const std::uint64_t one = 1;
        (void)!::write(wake_.Get(), &one, sizeof one);
    }

    void Record(std::string line) {
        std::lock_guard lock(mutex_);
        record_.push_back(std::move(line));
    }

    // ---- Everything below runs on the link's thread ----

    void Run() {
        while (true) {
            std::vector<pollfd> polled;
            polled.push_back({wake_.Get(), POLLIN, 0});
            if (connection_.Valid()) {
                polled.push_back({connection_.Get(), POLLIN, 0});
            }
            const auto first_child = polled.size();
            for (const auto& child : children_) {
                polled.push_back({child.pidfd.Get(), POLLIN, 0});
            }
            (void)::poll(polled.data(), polled.size(), PollTimeout());
            if (polled[0].revents != 0) {
                std::uint64_t count = 0;
                (void)!::read(wake_.Get(), &count, sizeof count);
                std::deque<Command> commands;
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) {
                        break;
                    }
                    commands.swap(queue_);
                }
                for (auto& command : commands) {
                    Handle(command);
                }
            }
            if (connection_.Valid() && polled.size() > 1 && polled[1].fd == connection_.Get() &&
                polled[1].revents != 0) {
                ReadFromHost();
            }
            for (std::size_t i = first_child; i < polled.size(); ++i) {
                if (polled[i].revents != 0) {
                    ReapChildren();
                    break;
                }
            }
            KillOverdueHost();
        }
        connection_.Reset();
        host_pidfd_.Reset();
        for (auto& sync : std::exchange(syncs_, {})) {
            sync.TrySetResult();
        }
        ReapChildren();
    }

    int PollTimeout() const {
        std::optional<SteadyClock::time_point> next;
        for (const auto& [instance, tracked] : instances_) {
            if (tracked.kill_at && (!next || *tracked.kill_at < *next)) {
                next = tracked.kill_at;
            }
        }
        if (!next || !connection_.Valid()) {
            return -1;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }

    void Handle(Command& command) {
        if (auto* activation = std::get_if<hostframes::Activate>(&command)) {
            std::string why;
            if (!Connect(true, why)) {
                ReportEnded(activation->instance, activation->task, HostGone(why));
                return;
            }
            instances_[activation->instance] = Tracked{activation->task, std::nullopt};
            Send(*activation);
            return;
        }
        if (auto* sync = std::get_if<SyncCommand>(&command)) {
            std::string why;
            if (!Connect(false, why)) {
                sync->done.TrySetResult();
                return;
            }
            // Only syncs cancel single instances, so their answers come back in this order.
            syncs_.push_back(sync->done);
            Send(hostframes::Cancel{Guid::NewGuid(), std::nullopt,
                                    BackgroundTaskCancellationReason::Abort});
            return;
        }
        const auto& cancel = std::get<CancelCommand>(command);
        std::string why;
        if (!Connect(false, why)) {
            return;  // no host runs: nothing of the task runs there
        }
        const auto kill_at = SteadyClock::now() + options_.cancelGrace;
        for (auto& [instance, tracked] : instances_) {
            if (tracked.task == cancel.task && !tracked.kill_at) {
                tracked.kill_at = kill_at;
            }
        }
        pending_cancels_[cancel.task] = kill_at;
        Send(hostframes::Cancel{std::nullopt, cancel.task, cancel.reason});
    }

    void Send(const hostframes::Frame& frame) {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = hostframes::Encode(frame);
        } catch (const std::exception& error) {
            if (const auto* activation = std::get_if<hostframes::Activate>(&frame)) {
                instances_.erase(activation->instance);
                ReportEnded(activation->instance, activation->task,
                            std::make_exception_ptr(FormatException(error.what())));
            }
            return;
        }
        Record("sent " + hostframes::ToJsonText(frame));
        if (!SendAll(connection_.Get(), bytes)) {
            Disconnect("the connection failed");
        }
    }

    void ReadFromHost() {
        std::vector<std::uint8_t> buffer(kReadChunk);
        const auto got = ::recv(connection_.Get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) {
            return;
        }
        if (got <= 0) {
            Disconnect("the host went away");
            return;
        }
        try {
            reader_->Append(buffer.data(), static_cast<std::size_t>(got));
            while (auto frame = reader_->Next()) {
                Record("received " + hostframes::ToJsonText(*frame));
                Received(*frame);
            }
        } catch (const FormatException&) {
            Disconnect("the host sent a malformed frame");
        }
    }

    void Received(const hostframes::Frame& frame) {
        if (const auto* ended = std::get_if<hostframes::Ended>(&frame)) {
            auto found = instances_.find(ended->instance);
            if (found != instances_.end()) {
                const auto task = found->second.task;
                instances_.erase(found);
                ReportEnded(ended->instance, task, nullptr);
            }
        } else if (const auto* canceled = std::get_if<hostframes::Canceled>(&frame)) {
            if (!canceled->task) {
                if (!syncs_.empty()) {
                    syncs_.front().TrySetResult();
                    syncs_.pop_front();
                }
                return;
            }
            const auto pending = pending_cancels_.find(*canceled->task);
            const auto kill_at = pending != pending_cancels_.end()
                                     ? pending->second
                                     : SteadyClock::now() + options_.cancelGrace;
            for (const auto& instance : canceled->instances) {
                auto& tracked = instances_[instance];
                tracked.task = *canceled->task;
                if (!tracked.kill_at) {
                    tracked.kill_at = kill_at;
                }
            }
        }
        // Anything else is not for this end to act on.
    }

    bool Connect(bool spawn, std::string& why) {
        if (connection_.Valid()) {
            return true;
        }
        if (TryConnect(why) || !spawn) {
            return connection_.Valid();
        }
        const auto folder = socket_path_.parent_path();
        if (!detail::EnsurePrivateFolder(folder)) {
            why = "its folder is not a private one";
            return false;
        }
        // One process of the user starts a host at a time; whoever waited finds it running.
        const auto lock_path = options_.runtimeDirectory / std::string(kSpawnLockName);
        UniqueFd lock = detail::OpenLockFile(lock_path);
        if (!lock.Valid() || ::flock(lock.Get(), LOCK_EX) != 0) {
            why = "its start lock cannot be taken";
            return false;
        }
        if (TryConnect(why)) {
            return true;
        }
        if (!SpawnAndWait(why)) {
            return false;
        }
        return TryConnect(why);
    }

    bool TryConnect(std::string& why) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto& path = socket_path_.native();
        if (!fd.Valid() || path.size() >= sizeof address.sun_path) {
            why = "its socket cannot be reached";
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            why = "none answers on its socket";
            return false;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::getuid()) {
            why = "its socket is answered by another user";
            return false;
        }
        connection_ = std::move(fd);
        host_pidfd_ = OpenPidFd(peer.pid);
        reader_ = std::make_unique<hostframes::Reader>();
        std::lock_guard guard(mutex_);
        host_pid_ = peer.pid;
        record_.push_back("connected " + std::to_string(peer.pid));
        return true;
    }

    // Starts the host and waits until it listens or exits, at most startTimeout.
    bool SpawnAndWait(std::string& why) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            why = "no pipe for its start";
            return false;
        }
        UniqueFd read_end(ends[0]);
        UniqueFd write_end(ends[1]);
        if (write_end.Get() == kReadyDescriptor) {
            // dup2 onto itself would keep close-on-exec set.
            write_end = UniqueFd(::fcntl(write_end.Get(), F_DUPFD_CLOEXEC, kReadyDescriptor + 1));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, write_end.Get(), kReadyDescriptor);

        const std::string executable = options_.hostExecutable.string();
        const std::string ready(kReadyArgument);
        std::vector<char*> argv{const_cast<char*>(executable.c_str()),
                                const_cast<char*>(ready.c_str()), nullptr};
        const std::string runtime = "XDG_RUNTIME_DIR=" + options_.runtimeDirectory.string();
        std::vector<char*> envp;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) {
                envp.push_back(*entry);
            }
        }
        envp.push_back(const_cast<char*>(runtime.c_str()));
        envp.push_back(nullptr);

        pid_t pid = 0;
        const detail::ChildProcessAttributes attributes;
        const int spawned =
            ::posix_spawn(&pid, executable.c_str(), &actions, attributes.Get(), argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        write_end.Reset();
        if (spawned != 0) {
            why = std::string("it could not be started: ") + std::strerror(spawned);
            return false;
        }
        children_.push_back(Child{pid, OpenPidFd(pid)});

        const auto deadline = SteadyClock::now() + options_.startTimeout;
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            pollfd ready_poll{read_end.Get(), POLLIN, 0};
            const int polled = ::poll(&ready_poll, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0) {
                why = "it did not start listening in time";
                if (!children_.empty() && children_.back().pidfd.Valid()) {
                    (void)::syscall(SYS_pidfd_send_signal, children_.back().pidfd.Get(), SIGKILL,
                                    nullptr, 0);
                }
                return false;
            }
            // A byte: it listens. The end of the pipe without one: it exited (perhaps because
            // another host had just started listening, which the caller's connect finds).
            char byte = 0;
            (void)!::read(read_end.Get(), &byte, 1);
            return true;
        }
    }

    void Disconnect(const std::string& why) {
        connection_.Reset();
        host_pidfd_.Reset();
        reader_.reset();
        pending_cancels_.clear();
        for (auto& sync : std::exchange(syncs_, {})) {
            sync.TrySetResult();
        }
        {
            std::lock_guard lock(mutex_);
            host_pid_.reset();
        }
        auto ended = std::move(instances_);
        instances_.clear();
        for (const auto& [instance, tracked] : ended) {
            ReportEnded(instance, tracked.task, HostGone(why));
        }
        ReapChildren();
    }

    void KillOverdueHost() {
        if (!connection_.Valid()) {
            return;
        }
        const auto now = SteadyClock::now();
        const bool overdue = std::any_of(instances_.begin(), instances_.end(), [now](const auto& entry) {
            return entry.second.kill_at && *entry.second.kill_at <= now;
        });
        if (!overdue) {
            return;
        }
        for (auto& [instance, tracked] : instances_) {
            tracked.kill_at.reset();
        }
        std::optional<pid_t> pid;
        {
            std::lock_guard lock(mutex_);
            pid = host_pid_;
        }
        if (host_pidfd_.Valid() &&
            ::syscall(SYS_pidfd_send_signal, host_pidfd_.Get(), SIGKILL, nullptr, 0) == 0) {
            Record("killed " + std::to_string(pid.value_or(0)));
        }
        // Its death ends the connection, and with it the instances.
    }

    void ReapChildren() {
        std::erase_if(children_, [](const Child& child) {
            int status = 0;
            return ::waitpid(child.pid, &status, WNOHANG) == child.pid;
        });
    }

    void ReportEnded(const Guid& instance, const Guid& task, std::exception_ptr failure) {
        EndedHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = ended_;
        }
        if (!handler) {
            return;
        }
        try {
            handler(instance, task, std::move(failure));
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    }

    const Options options_;
    const fs::path socket_path_;
    UniqueFd wake_;

    mutable std::mutex mutex_;
    std::deque<Command> queue_;
    bool stopping_ = false;
    EndedHandler ended_;
    std::vector<std::string> record_;
    std::optional<pid_t> host_pid_;

    // The link's thread only.
    UniqueFd connection_;
    UniqueFd host_pidfd_;
    std::unique_ptr<hostframes::Reader> reader_;
    std::map<Guid, Tracked> instances_;
    std::map<Guid, SteadyClock::time_point> pending_cancels_;
    std::deque<TaskCompletionSource<void>> syncs_;
    std::vector<Child> children_;

    std::thread thread_;  // last: starts once everything above exists
};

fs::path BackgroundTaskHostClient::SocketPath(const fs::path& runtimeDirectory) {
    return runtimeDirectory / std::string(kSocketName);
}

fs::path BackgroundTaskHostClient::DefaultHostExecutable() {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path() / std::string(kExecutableName);
}

std::shared_ptr<BackgroundTaskHostClient> BackgroundTaskHostClient::Create(Options options) {
    if (options.runtimeDirectory.empty() || options.runtimeDirectory.is_relative()) {
        throw ArgumentException("The task host's link needs an absolute runtime directory.");
    }
    if (options.hostExecutable.empty() || options.hostExecutable.is_relative()) {
        throw ArgumentException("The task host's link needs the host program's absolute path.");
    }
    return std::make_shared<BackgroundTaskHostClient>(std::make_unique<Impl>(std::move(options)));
}

BackgroundTaskHostClient::BackgroundTaskHostClient(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

BackgroundTaskHostClient::~BackgroundTaskHostClient() = default;

void BackgroundTaskHostClient::SetEndedHandler(EndedHandler handler) {
    impl_->SetEndedHandler(std::move(handler));
}

void BackgroundTaskHostClient::Activate(const hostframes::Activate& activation) {
    impl_->Enqueue(activation);
}

void BackgroundTaskHostClient::CancelTask(const Guid& task,
                                          BackgroundTaskCancellationReason reason) {
    impl_->Enqueue(CancelCommand{task, reason});
}

std::vector<std::string> BackgroundTaskHostClient::FrameRecord() const {
    return impl_->FrameRecord();
}

std::optional<pid_t> BackgroundTaskHostClient::HostPid() const { return impl_->HostPid(); }

Task<void> BackgroundTaskHostClient::SyncWithHost() {
    SyncCommand command;
    auto done = command.done.GetTask();
    impl_->Enqueue(std::move(command));
    return done;
}

}  // namespace plat::appmodel
