#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "FileSystem.h"
#include "StreamedFileHost.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {

namespace detail {

namespace {

constexpr std::int32_t kIncomplete = static_cast<std::int32_t>(0x80070026);  // ERROR_HANDLE_EOF

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// write(2) of all bytes with SIGPIPE held back on this thread: a reader that left gives EPIPE
// instead of ending the process. Returns false when the reader is gone.
bool WriteAllNoSignal(int fd, const std::vector<std::uint8_t>& bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t done = 0;
    bool readerGone = false;
    int failure = 0;
    while (done < bytes.size()) {
        const auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) {
                readerGone = true;
            } else {
                failure = errno;
            }
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (readerGone) {
        // Take the SIGPIPE this write raised before unblocking, so it is never delivered.
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failure != 0) ThrowErrno(failure);
    return !readerGone;
}

// The pipe to an outside reader.
class FifoSink final : public StreamSink {
public:
    explicit FifoSink(UniqueFd fd) : fd_(std::make_shared<UniqueFd>(std::move(fd))) {}

protected:
    void Put(const std::vector<std::uint8_t>& bytes) override {
        std::shared_ptr<UniqueFd> fd;
        {
            std::lock_guard lock(mutex_);
            fd = fd_;
        }
        if (fd && !WriteAllNoSignal(fd->Get(), bytes)) {
            std::lock_guard lock(mutex_);
            fd_.reset();  // the reader left: later writes go nowhere
        }
    }
    // Closing the pipe is how the reader learns that the data ended, early or not.
    void Ended() override { fd_.reset(); }

private:
    std::shared_ptr<UniqueFd> fd_;
};

// One in-process read's data, in an anonymous file.
class MemorySink final : public StreamSink {
public:
    MemorySink() : fd_(::memfd_create("streamed", MFD_CLOEXEC)) {
        if (!fd_.Valid()) ThrowErrno(errno);
    }
    [[nodiscard]] int Reopen() const {
        // The copy shares the offset, which the writes left at the end.
        if (::lseek(fd_.Get(), 0, SEEK_SET) != 0) ThrowErrno(errno);
        const int copy = ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0) ThrowErrno(errno);
        return copy;
    }

protected:
    void Put(const std::vector<std::uint8_t>& bytes) override {
        if (!WriteAllNoSignal(fd_.Get(), bytes)) ThrowErrno(EPIPE);
    }

private:
    UniqueFd fd_;
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<StreamedFileHost>> hosts;
};

Registry& Hosts() {
    static auto& registry = *new Registry();
    return registry;
}

}  // namespace

void StreamSink::Write(const std::vector<std::uint8_t>& bytes) {
    {
        std::lock_guard lock(mutex_);
        if (done_) throw ObjectDisposedException("The request has ended.");
    }
    Put(bytes);
}

void StreamSink::Finish(Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        if (done_) return;
        done_ = true;
        outcome_ = outcome;
        Ended();
    }
    finished_.notify_all();
}

Outcome StreamSink::WaitFinished() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    return outcome_;
}

struct StreamedFileHost::State {
    UniqueFd fifo;    // O_PATH: names the FIFO even once renamed or unlinked
    UniqueFd closes;  // inotify: a reader of the FIFO closed it
    UniqueFd wake;    // eventfd: the host is stopping
    StreamedFileDataRequestedHandler handler;
    std::pair<dev_t, ino_t> identity;
    std::mutex mutex;
    bool stopping = false;
    std::vector<std::weak_ptr<StreamSink>> active;

    // Hands `sink` to the handler; false when the host is stopping.
    bool Serve(const std::shared_ptr<StreamSink>& sink) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return false;
            std::erase_if(active, [](const auto& weak) { return weak.expired(); });
            active.push_back(sink);
        }
        try {
            handler(std::make_shared<StreamedFileDataRequest>(sink));
        } catch (...) {
            sink->Finish(StreamedFileFailureMode::Failed);
        }
        return true;
    }

    void WaitForReaders() {
        const auto path = ProcPath(fifo.Get());
        while (true) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // until a reader opens
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;
            }
            ForgetEarlierCloses();
            auto sink = std::make_shared<FifoSink>(UniqueFd(fd));
            if (!Serve(sink)) return;
            (void)sink->WaitFinished();
            if (!WaitForReaderToLeave()) return;
        }
    }

    void ForgetEarlierCloses() const {
        char events[4096];
        while (::read(closes.Get(), events, sizeof events) > 0) {
        }
    }

    // A reader that has not yet read the end of its data would be served a second time by
    // the next open, so wait for the reader just served to close the FIFO, but only briefly:
    // a reader that opened just now for its own data waits that long at most. Nothing may
    // open the FIFO for writing meanwhile, not even to look for readers: that open would
    // release a reader blocked in its own open, and the close after it would hand that
    // reader an empty file. Returns false when stopping.
    bool WaitForReaderToLeave() const {
        constexpr int kGraceMilliseconds = 200;
        pollfd waits[2] = {{closes.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
        (void)::poll(waits, 2, kGraceMilliseconds);
        return (waits[1].revents & POLLIN) == 0;
    }
};

std::shared_ptr<StreamedFileHost> StreamedFileHost::Start(
    UniqueFd fifo, StreamedFileDataRequestedHandler handler,
    std::shared_ptr<RandomAccessStreamReference> thumbnail) {
    const auto status = StatFd(fifo.Get());
    auto host = std::make_shared<StreamedFileHost>();
    host->state_ = std::make_shared<State>();
    host->state_->fifo = std::move(fifo);
    host->state_->handler = std::move(handler);
    host->state_->identity = {status.st_dev, status.st_ino};
    host->state_->closes = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    host->state_->wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!host->state_->closes.Valid() || !host->state_->wake.Valid() ||
        ::inotify_add_watch(host->state_->closes.Get(), ProcPath(host->state_->fifo.Get()).c_str(),
                            IN_CLOSE_NOWRITE) < 0) {
        ThrowErrno(errno);
    }
    host->thumbnail_ = std::move(thumbnail);
    host->waiter_ = std::thread([state = host->state_] { state->WaitForReaders(); });
    auto& registry = Hosts();
    std::lock_guard lock(registry.mutex);
    registry.hosts[host->state_->identity] = host;
    return host;
}

std::shared_ptr<StreamedFileHost> StreamedFileHost::Find(dev_t device, ino_t inode) {
    auto& registry = Hosts();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.hosts.find({device, inode});
    return found == registry.hosts.end() ? nullptr : found->second.lock();
}

void StreamedFileHost::StopEntry(int dirFd, const std::string& name) {
    struct ::stat status {};
    if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISFIFO(status.st_mode))
        return;
    if (const auto host = Find(status.st_dev, status.st_ino)) host->Stop();
}

StreamedFileHost::~StreamedFileHost() {
    Stop();
}

int StreamedFileHost::ServeInProcess() {
    auto sink = std::make_shared<MemorySink>();
    if (!state_->Serve(sink)) throw IOException("The streamed file is no longer served.");
    const auto outcome = sink->WaitFinished();
    if (!outcome) return sink->Reopen();
    if (*outcome == StreamedFileFailureMode::Incomplete) {
        throw PlatformException(kIncomplete, "The streamed file's data is incomplete.");
    }
    throw IOException("The streamed file's data could not be produced.");
}

void StreamedFileHost::Stop() {
    if (!state_) return;
    std::vector<std::weak_ptr<StreamSink>> active;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->stopping = true;
        active.swap(state_->active);
    }
    {
        auto& registry = Hosts();
        std::lock_guard lock(registry.mutex);
        const auto found = registry.hosts.find(state_->identity);
        if (found != registry.hosts.end() &&
            (found->second.expired() || found->second.lock().get() == this)) {
            registry.hosts.erase(found);
        }
    }
    for (const auto& weak : active) {
        if (const auto sink = weak.lock()) sink->Finish(StreamedFileFailureMode::Failed);
    }
    // A reader opened without blocking lets the waiting open(O_WRONLY) return; it is kept
    // open until the thread ended, so a waiter just about to open again cannot block either.
    const UniqueFd release(
        ::open(ProcPath(state_->fifo.Get()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (waiter_.joinable()) {
        if (waiter_.get_id() == std::this_thread::get_id()) {
            waiter_.detach();  // the last owner went on the serving thread itself
        } else {
            waiter_.join();
        }
    }
}

}  // namespace detail

StreamedFileDataRequest::~StreamedFileDataRequest() {
    if (sink_) sink_->Finish(StreamedFileFailureMode::Failed);
}

Task<void> StreamedFileDataRequest::WriteAsync(std::vector<std::uint8_t> bytes) {
    return Run([sink = sink_, bytes = std::move(bytes)] { sink->Write(bytes); });
}

void StreamedFileDataRequest::FailAndClose(StreamedFileFailureMode mode) {
    sink_->Finish(mode);
}

void StreamedFileDataRequest::Dispose() {
    sink_->Finish(std::nullopt);
}

Task<std::shared_ptr<StorageFile>> StorageFile::ReplaceWithStreamedFileAsync(
    std::shared_ptr<StorageFile> fileToReplace, StreamedFileDataRequestedHandler handler,
    std::shared_ptr<RandomAccessStreamReference> thumbnail) {
    if (!fileToReplace) throw ArgumentNullException("fileToReplace");
    if (!handler) throw ArgumentNullException("handler");
    auto work = [placeholder = std::move(fileToReplace), handler = std::move(handler),
                 thumbnail = std::move(thumbnail)]() mutable {
        if (!placeholder->parent_) throw UnauthorizedAccessException("Access is denied.");
        const int folder = placeholder->parent_->Get();
        struct ::stat status {};
        if (::fstatat(folder, placeholder->name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            detail::ThrowErrno(errno);
        if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
            throw ArgumentException("The item is not a file.");
        const auto temporary = detail::PartialName();
        if (::mkfifoat(folder, temporary.c_str(), 0600) != 0) detail::ThrowErrno(errno);
        detail::UniqueFd fifo(::openat(folder, temporary.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fifo.Valid() ||
            ::renameat(folder, temporary.c_str(), folder, placeholder->name_.c_str()) != 0) {
            const int error = errno;
            (void)::unlinkat(folder, temporary.c_str(), 0);
            detail::ThrowErrno(error);
        }
        if (S_ISFIFO(status.st_mode)) {
            // A streamed file replaced by another: the old one stops serving.
            if (const auto old = detail::StreamedFileHost::Find(status.st_dev, status.st_ino))
                old->Stop();
        }
        auto file = std::make_shared<StorageFile>(placeholder->parent_, placeholder->name_,
                                                  placeholder->path_);
        file->streamed_ = detail::StreamedFileHost::Start(std::move(fifo), std::move(handler),
                                                          std::move(thumbnail));
        return file;
    };
    return Run(std::move(work));
}

std::shared_ptr<RandomAccessStreamReference> StorageFile::StreamedThumbnail() const {
    return streamed_ ? streamed_->Thumbnail() : nullptr;
}

}  // namespace plat::storage
