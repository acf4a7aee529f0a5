/*
 * Links two stream sockets in memory and lets each end be given the troubles of a real connection:
 * small reads, stalled or short writes, early end of input, failed connects. The sockets and the
 * streams they hand out share one Shared, which keeps a Side per end; a write by one side lands in
 * the other's inbound queue, and Pump then serves the reads waiting there. Methods change this
 * state under the mutex and gather completions in a list, which Run calls once the mutex is
 * released.
 */
#include "plat/net/MemoryStreamSocket.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>

#include "plat/TaskCompletionSource.h"

namespace plat::net {
namespace {

std::exception_ptr Aborted() {
    return std::make_exception_ptr(
        PlatformException(kOperationAborted, "The I/O operation has been aborted."));
}

template <typename T>
TaskCompletionSource<T> NewSource() {
    return TaskCompletionSource<T>(TaskCreationOptions::RunContinuationsAsynchronously);
}

}  // namespace

struct MemoryStreamSocket::Shared {
    struct PendingRead {
        std::uint32_t count;
        InputStreamOptions options;
        TaskCompletionSource<Bytes> source;
    };
    struct PendingWrite {
        Bytes bytes;
        TaskCompletionSource<std::uint32_t> source;
    };
    // What one end knows and has been told to do. inbound holds bytes this end has yet to read,
    // while written logs what it sent.
    struct Side {
        std::deque<std::uint8_t> inbound;
        bool closed = false;
        // Set when this end closes its own input, which aborts reads; input_ended below lets reads
        // finish with what is left.
        bool input_closed = false;
        bool output_closed = false;
        bool input_ended = false;  // the peer closed or shut its output
        // Bytes this end may still read before its input appears to end; the maximum value means
        // no such limit.
        std::uint64_t end_after = std::numeric_limits<std::uint64_t>::max();
        // Largest result of a Partial read; 0 means no cap.
        std::uint32_t chunk = 0;
        bool stalled = false;
        std::optional<std::uint32_t> short_write;
        std::optional<std::int32_t> fail_connect;
        std::deque<PendingRead> reads;
        std::deque<PendingWrite> writes;
        std::vector<Bytes> written;
        std::vector<ConnectCall> connects;
    };

    using Completions = std::vector<std::function<void()>>;

    mutable std::mutex mutex;
    Side sides[2];

    // Hands bytes to waiting reads of `side` while their contract can be met.
    void Pump(int side, Completions& done) {
        // Serves reads strictly in order: if the front one cannot be met, those behind it wait
        // too, even if they ask for less. The caller holds the mutex and runs the gathered
        // completions later.
        auto& s = sides[side];
        while (!s.reads.empty()) {
            auto& read = s.reads.front();
            const auto reachable =
                static_cast<std::size_t>(std::min<std::uint64_t>(s.inbound.size(), s.end_after));
            // With 10 bytes inbound and end_after at 6, 6 are reachable and the input ends here. A
            // read of 8 then gets 6 bytes, end_after drops to 0, and the next read completes
            // empty.
            const bool ends_here = s.end_after <= s.inbound.size() || s.input_ended;
            std::size_t take = 0;
            if (read.options == InputStreamOptions::Partial) {
                if (reachable == 0 && !ends_here) {
                    return;
                }
                // A Partial read takes whatever is there: asking for 8 with 5 reachable and a
                // chunk of 3 gives 3 bytes, and the other 2 stay for the next read.
                take = std::min<std::size_t>(reachable, read.count);
                if (s.chunk != 0) {
                    take = std::min<std::size_t>(take, s.chunk);
                }
            } else {
                // Other reads wait for their full count and come up short only when the input
                // ends.
                if (reachable < read.count && !ends_here) {
                    return;
                }
                take = std::min<std::size_t>(reachable, read.count);
            }
            Bytes bytes(s.inbound.begin(), s.inbound.begin() + static_cast<std::ptrdiff_t>(take));
            s.inbound.erase(s.inbound.begin(),
                            s.inbound.begin() + static_cast<std::ptrdiff_t>(take));
            // The maximum stands for "no limit" and must not be counted down, or it would turn
            // into a real limit.
            if (s.end_after != std::numeric_limits<std::uint64_t>::max()) {
                s.end_after -= take;
            }
            done.push_back([source = read.source, bytes = std::move(bytes)]() mutable {
                source.TrySetResult(std::move(bytes));
            });
            s.reads.pop_front();
        }
    }

    // Passes one write to the peer and reports how many bytes were taken. A 10-byte write with
    // short_write at 4 returns 4 and the peer gets 4 bytes, yet the log keeps all 10.
    void Deliver(int side, PendingWrite write, Completions& done) {
        auto& s = sides[side];
        auto& peer = sides[1 - side];
        auto count = static_cast<std::uint32_t>(write.bytes.size());
        if (s.short_write) {
            count = std::min(count, *s.short_write);
            s.short_write.reset();
        }
        s.written.push_back(write.bytes);
        // If the peer no longer reads, the bytes are dropped and the write still succeeds.
        if (!peer.closed && !peer.input_closed) {
            peer.inbound.insert(peer.inbound.end(), write.bytes.begin(),
                                write.bytes.begin() + count);
        }
        done.push_back([source = write.source, count] { source.TrySetResult(count); });
        Pump(1 - side, done);
    }

    // Bytes already inbound stay readable. Waiting reads are pumped now, because no further write
    // may come to release them.
    void EndInput(int side, Completions& done) {
        sides[side].input_ended = true;
        Pump(side, done);
    }

    // Call it without the mutex, after the block that filled the list.
    static void Run(Completions& done) {
        for (auto& completion : done) {
            completion();
        }
    }
};

class MemoryInputStream final : public IInputStream {
public:
    MemoryInputStream(std::shared_ptr<MemoryStreamSocket::Shared> shared, int side)
        : shared_(std::move(shared)), side_(side) {}

    Task<Bytes> ReadAsync(std::uint32_t count, InputStreamOptions options) override {
        auto source = NewSource<Bytes>();
        MemoryStreamSocket::Shared::Completions done;
        {
            std::lock_guard lock(shared_->mutex);
            auto& s = shared_->sides[side_];
            if (s.closed || s.input_closed) {
                done.push_back([source] { source.TrySetException(Aborted()); });
            } else if (count == 0) {
                // Answered at once, without waiting behind reads already queued.
                done.push_back([source] { source.TrySetResult(Bytes{}); });
            } else {
                // Queued even when bytes are at hand, so that Pump serves earlier reads first. If
                // it can be met, it completes within this call.
                s.reads.push_back({count, options, source});
                shared_->Pump(side_, done);
            }
        }
        MemoryStreamSocket::Shared::Run(done);
        return source.GetTask();
    }

    void Close() override {
        MemoryStreamSocket::Shared::Completions done;
        {
            std::lock_guard lock(shared_->mutex);
            auto& s = shared_->sides[side_];
            // The flag belongs to the side and not to this object, so other input streams of the
            // same socket are closed with it. Output is unaffected.
            s.input_closed = true;
            for (auto& read : s.reads) {
                done.push_back([source = read.source] { source.TrySetException(Aborted()); });
            }
            s.reads.clear();
        }
        MemoryStreamSocket::Shared::Run(done);
    }

private:
    std::shared_ptr<MemoryStreamSocket::Shared> shared_;
    int side_;
};

class MemoryOutputStream final : public IOutputStream {
public:
    MemoryOutputStream(std::shared_ptr<MemoryStreamSocket::Shared> shared, int side)
        : shared_(std::move(shared)), side_(side) {}

    Task<std::uint32_t> WriteAsync(Bytes bytes) override {
        auto source = NewSource<std::uint32_t>();
        MemoryStreamSocket::Shared::Completions done;
        {
            std::lock_guard lock(shared_->mutex);
            auto& s = shared_->sides[side_];
            if (s.closed || s.output_closed) {
                done.push_back([source] { source.TrySetException(Aborted()); });
            } else if (s.stalled || !s.writes.empty()) {
                // Also taken when older writes are still queued, so that a new one cannot overtake
                // them.
                s.writes.push_back({std::move(bytes), source});
            } else {
                shared_->Deliver(side_, {std::move(bytes), source}, done);
            }
        }
        MemoryStreamSocket::Shared::Run(done);
        return source.GetTask();
    }

    // Ends the peer's input: the peer reads what is queued and then gets empty results. This side
    // can still read.
    void Close() override {
        MemoryStreamSocket::Shared::Completions done;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->sides[side_].output_closed = true;
            shared_->EndInput(1 - side_, done);
        }
        MemoryStreamSocket::Shared::Run(done);
    }

private:
    std::shared_ptr<MemoryStreamSocket::Shared> shared_;
    int side_;
};

MemoryStreamSocket::MemoryStreamSocket(Passkey, std::shared_ptr<Shared> shared, int side)
    : shared_(std::move(shared)), side_(side) {}

std::pair<std::shared_ptr<MemoryStreamSocket>, std::shared_ptr<MemoryStreamSocket>>
MemoryStreamSocket::CreatePair() {
    // Kept alive by either socket or any stream taken from them.
    auto shared = std::make_shared<Shared>();
    return {std::make_shared<MemoryStreamSocket>(Passkey{}, shared, 0),
            std::make_shared<MemoryStreamSocket>(Passkey{}, shared, 1)};
}

// Closing here aborts reads and writes still pending, even if a stream object outlives the socket.
MemoryStreamSocket::~MemoryStreamSocket() {
    Close();
}

// The pair is linked from the start, so connecting only records the call and reports a result.
Task<void> MemoryStreamSocket::ConnectAsync(std::string host, std::string service,
                                            SocketProtectionLevel level) {
    auto source = NewSource<void>();
    std::optional<std::int32_t> failure;
    {
        std::lock_guard lock(shared_->mutex);
        auto& s = shared_->sides[side_];
        s.connects.push_back({std::move(host), std::move(service), level});
        // Taken and cleared in one step, so a single connect fails. This code wins over the abort
        // for a closed socket.
        failure = std::exchange(s.fail_connect, std::nullopt);
        if (!failure && s.closed) {
            failure = kOperationAborted;
        }
    }
    if (failure) {
        source.TrySetException(std::make_exception_ptr(PlatformException(*failure)));
    } else {
        source.TrySetResult();
    }
    return source.GetTask();
}

// Each call makes a new object over the same side. Letting go of it closes nothing; that takes
// Close on the stream or the socket.
std::shared_ptr<IInputStream> MemoryStreamSocket::InputStream() {
    return std::make_shared<MemoryInputStream>(shared_, side_);
}

std::shared_ptr<IOutputStream> MemoryStreamSocket::OutputStream() {
    return std::make_shared<MemoryOutputStream>(shared_, side_);
}

void MemoryStreamSocket::Close() {
    Shared::Completions done;
    {
        std::lock_guard lock(shared_->mutex);
        auto& s = shared_->sides[side_];
        // Makes the destructor's call harmless after an explicit Close.
        if (s.closed) {
            return;
        }
        s.closed = true;
        for (auto& read : s.reads) {
            done.push_back([source = read.source] { source.TrySetException(Aborted()); });
        }
        for (auto& write : s.writes) {
            done.push_back([source = write.source] { source.TrySetException(Aborted()); });
        }
        s.reads.clear();
        s.writes.clear();
        // The peer's reads are released as well: they get the bytes that remain, or an empty
        // result.
        shared_->EndInput(1 - side_, done);
    }
    Shared::Run(done);
}

void MemoryStreamSocket::SetReadChunkSize(std::uint32_t bytes) {
    std::lock_guard lock(shared_->mutex);
    shared_->sides[side_].chunk = bytes;
}

void MemoryStreamSocket::StallWrites() {
    std::lock_guard lock(shared_->mutex);
    shared_->sides[side_].stalled = true;
}

// Delivers the queued writes oldest first, all under one lock, so a new write cannot slip in
// between. A pending ShortenNextWrite applies to the first of them.
void MemoryStreamSocket::ResumeWrites() {
    Shared::Completions done;
    {
        std::lock_guard lock(shared_->mutex);
        auto& s = shared_->sides[side_];
        s.stalled = false;
        while (!s.writes.empty()) {
            auto write = std::move(s.writes.front());
            s.writes.pop_front();
            shared_->Deliver(side_, std::move(write), done);
        }
    }
    Shared::Run(done);
}

// Spent by the next delivered write even if it has no effect: a limit of 20 on a 10-byte write
// still reports 10.
void MemoryStreamSocket::ShortenNextWrite(std::uint32_t count) {
    std::lock_guard lock(shared_->mutex);
    shared_->sides[side_].short_write = count;
}

// Counts from now and includes bytes already inbound but unread. With 0, waiting reads complete
// empty at once.
void MemoryStreamSocket::EndInputAfter(std::uint64_t bytes) {
    Shared::Completions done;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->sides[side_].end_after = bytes;
        shared_->Pump(side_, done);
    }
    Shared::Run(done);
}

void MemoryStreamSocket::FailNextConnect(std::int32_t hresult) {
    std::lock_guard lock(shared_->mutex);
    shared_->sides[side_].fail_connect = hresult;
}

// Holds the full buffers, even for shortened writes. A stalled write appears once ResumeWrites has
// delivered it.
std::vector<Bytes> MemoryStreamSocket::Writes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sides[side_].written;
}

std::vector<MemoryStreamSocket::ConnectCall> MemoryStreamSocket::ConnectCalls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sides[side_].connects;
}

std::size_t MemoryStreamSocket::PendingWrites() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sides[side_].writes.size();
}

std::size_t MemoryStreamSocket::PendingReads() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sides[side_].reads.size();
}

// Reflects Close on the socket itself; closing its input or output stream does not set it.
bool MemoryStreamSocket::IsClosed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->sides[side_].closed;
}

}  // namespace plat::net
