/*
 * Joins two in-memory byte streams so that what one end writes the other reads, in order. Both
 * ends share one PairState: a write appends to the queue facing the other end and at once serves a
 * read already waiting there. Queues and flags change under the shared mutex, and tasks complete
 * after its release. A separate helper describes the running process as a peer.
 */
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "plat/TaskCompletionSource.h"
#include "plat/net/ByteStream.h"

namespace plat::net {
namespace {

std::exception_ptr Aborted() {
    return std::make_exception_ptr(
        PlatformException(kOperationAborted, "The I/O operation has been aborted."));
}

// The two directions of a pair, under one mutex. Completions happen after it is released.
struct PairState {
    struct Direction {
        std::deque<std::uint8_t> bytes;
        bool ended = false;  // the writer shut down or closed
        // Room for one waiting read and its byte limit, so an end should have no more than one
        // read pending.
        std::optional<std::pair<TaskCompletionSource<Bytes>, std::size_t>> reader;
    };

    std::mutex mutex;
    Direction toward[2];  // toward[i]: the bytes that end i reads
    bool closed[2] = {false, false};
};

// Removes up to maxBytes from the front; the caller holds the mutex. With 10 bytes queued and a
// limit of 4 it returns 4 and leaves 6. An empty queue gives an empty result, which is how a
// reader learns that the stream has ended.
Bytes Take(PairState::Direction& direction, std::size_t maxBytes) {
    const auto count = std::min(maxBytes, direction.bytes.size());
    Bytes taken(direction.bytes.begin(), direction.bytes.begin() + static_cast<long>(count));
    direction.bytes.erase(direction.bytes.begin(),
                          direction.bytes.begin() + static_cast<long>(count));
    return taken;
}

class MemoryStream final : public IByteStream {
public:
    MemoryStream(std::shared_ptr<PairState> state, int side, std::optional<PeerCredentials> peer)
        : state_(std::move(state)), side_(side), peer_(std::move(peer)) {}
    // Dropping an end closes it, so the peer's waiting read does not hang.
    ~MemoryStream() override { Close(); }

    Task<Bytes> ReadSomeAsync(std::size_t maxBytes) override {
        TaskCompletionSource<Bytes> source(TaskCreationOptions::RunContinuationsAsynchronously);
        std::optional<Bytes> now;
        std::exception_ptr failure;
        {
            std::lock_guard lock(state_->mutex);
            auto& in = state_->toward[side_];
            if (state_->closed[side_]) {
                failure = Aborted();
            } else if (maxBytes == 0 || !in.bytes.empty() || in.ended) {
                // Bytes queued before the writer ended are still handed out first; after them each
                // read returns empty. A limit of zero completes at once and takes nothing.
                now = Take(in, maxBytes);
            } else {
                // Parked until the peer writes, shuts down or closes, or until this end closes.
                in.reader.emplace(source, maxBytes);
            }
        }
        if (failure) {
            source.TrySetException(failure);
        } else if (now) {
            source.TrySetResult(std::move(*now));
        }
        return source.GetTask();
    }

    // The queue has no size limit, so a write completes at once, whether or not the peer ever
    // reads.
    Task<void> WriteAllAsync(Bytes bytes) override {
        TaskCompletionSource<void> source(TaskCreationOptions::RunContinuationsAsynchronously);
        std::optional<std::pair<TaskCompletionSource<Bytes>, Bytes>> woken;
        std::exception_ptr failure;
        {
            std::lock_guard lock(state_->mutex);
            auto& out = state_->toward[1 - side_];
            // This end's own state is tested first: with both ends closed, the writer sees an
            // abort and not a broken pipe.
            if (state_->closed[side_] || out.ended) {
                failure = Aborted();
            } else if (state_->closed[1 - side_]) {
                failure = std::make_exception_ptr(PlatformException(kFail, "Broken pipe"));
            } else {
                out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
                woken = Wake(out);
            }
        }
        if (woken) {
            woken->first.TrySetResult(std::move(woken->second));
        }
        if (failure) {
            source.TrySetException(failure);
        } else {
            source.TrySetResult();
        }
        return source.GetTask();
    }

    // Ends one direction only: this end can go on reading, and the peer can still read what is
    // queued. A read waiting there has an empty queue and so completes with an empty result.
    void ShutdownWrite() override {
        std::optional<std::pair<TaskCompletionSource<Bytes>, Bytes>> woken;
        {
            std::lock_guard lock(state_->mutex);
            auto& out = state_->toward[1 - side_];
            out.ended = true;
            woken = Wake(out);
        }
        if (woken) {
            woken->first.TrySetResult(std::move(woken->second));
        }
    }

    void Close() override {
        std::optional<std::pair<TaskCompletionSource<Bytes>, Bytes>> woken;
        std::optional<TaskCompletionSource<Bytes>> aborted;
        {
            std::lock_guard lock(state_->mutex);
            // Makes a second Close, such as the destructor's, do nothing.
            if (state_->closed[side_]) {
                return;
            }
            state_->closed[side_] = true;
            auto& out = state_->toward[1 - side_];
            out.ended = true;
            woken = Wake(out);
            auto& in = state_->toward[side_];
            if (in.reader) {
                aborted = std::move(in.reader->first);
                in.reader.reset();
            }
            // This end can no longer read them. The bytes it sent stay in the other queue for the
            // peer.
            in.bytes.clear();
        }
        if (woken) {
            woken->first.TrySetResult(std::move(woken->second));
        }
        if (aborted) {
            aborted->TrySetException(Aborted());
        }
    }

    std::optional<PeerCredentials> Peer() const override { return peer_; }

private:
    // Caller holds the mutex: the waiting reader of `direction` and what it gets, if any.
    static std::optional<std::pair<TaskCompletionSource<Bytes>, Bytes>> Wake(
        PairState::Direction& direction) {
        // A reader is woken for bytes or for the end of the stream. If it waits with a limit of 4
        // and 10 bytes arrive, it gets 4 and the other 6 stay for the next read.
        if (!direction.reader || (direction.bytes.empty() && !direction.ended)) {
            return std::nullopt;
        }
        auto [source, maxBytes] = std::move(*direction.reader);
        direction.reader.reset();
        return std::make_pair(std::move(source), Take(direction, maxBytes));
    }

    std::shared_ptr<PairState> state_;
    int side_;
    std::optional<PeerCredentials> peer_;
};

}  // namespace

// firstPeer is what the first stream's Peer() reports, so it describes the far side as seen from
// there; secondPeer does the same for the second. The state lives until both ends are gone.
std::pair<std::shared_ptr<IByteStream>, std::shared_ptr<IByteStream>> CreateMemoryStreamPair(
    std::optional<PeerCredentials> firstPeer, std::optional<PeerCredentials> secondPeer) {
    auto state = std::make_shared<PairState>();
    return {std::make_shared<MemoryStream>(state, 0, std::move(firstPeer)),
            std::make_shared<MemoryStream>(state, 1, std::move(secondPeer))};
}

// Uses the effective user and group. If the link to the executable cannot be read, that field
// keeps its default and the rest is still returned.
PeerCredentials OwnCredentials() {
    PeerCredentials own;
    own.pid = getpid();
    own.uid = geteuid();
    own.gid = getegid();
    std::error_code ignored;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!ignored) {
        own.executable = exe.string();
    }
    return own;
}

}  // namespace plat::net
