#pragma once

// The Linux side of streamed files: the FIFO's serving thread, the sinks one read's data goes
// to, and the registry through which every StorageFile naming the FIFO finds its host.

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Fd.h"
#include "plat/storage/RandomAccessStreamReference.h"
#include "plat/storage/StreamedFiles.h"

namespace plat::storage::detail {

using Outcome = std::optional<StreamedFileFailureMode>;  // none: the data is complete

class StreamSink {
public:
    virtual ~StreamSink() = default;
    // Blocking; ObjectDisposedException once ended.
    void Write(const std::vector<std::uint8_t>& bytes);
    // The first ending wins.
    void Finish(Outcome outcome);
    // Blocks until an ending.
    Outcome WaitFinished();

protected:
    // Writes all of `bytes`; called outside the lock.
    virtual void Put(const std::vector<std::uint8_t>& bytes) = 0;
    // Called once, under the lock, at the ending.
    virtual void Ended() {}

    std::mutex mutex_;

private:
    std::condition_variable finished_;
    bool done_ = false;
    Outcome outcome_;
};

class StreamedFileHost {
public:
    // Starts serving the FIFO that `fifo` (an O_PATH descriptor) names, and registers it.
    [[nodiscard]] static std::shared_ptr<StreamedFileHost> Start(
        UniqueFd fifo, StreamedFileDataRequestedHandler handler,
        std::shared_ptr<RandomAccessStreamReference> thumbnail);
    // The live host of the FIFO with this identity, if any.
    [[nodiscard]] static std::shared_ptr<StreamedFileHost> Find(dev_t device, ino_t inode);
    // Stops the host of the FIFO entry `name` in `dirFd`, if it is one.
    static void StopEntry(int dirFd, const std::string& name);

    StreamedFileHost() = default;
    ~StreamedFileHost();
    StreamedFileHost(const StreamedFileHost&) = delete;
    StreamedFileHost& operator=(const StreamedFileHost&) = delete;

    // Serves one in-process read: blocks until the handler ends it; a descriptor of the data
    // from its start, or PlatformException 0x80070026 (Incomplete) / IOException (Failed).
    [[nodiscard]] int ServeInProcess();
    // Ends reads in flight as Failed, releases the waiting thread and joins it. Idempotent.
    void Stop();
    [[nodiscard]] const std::shared_ptr<RandomAccessStreamReference>& Thumbnail() const noexcept {
        return thumbnail_;
    }

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<RandomAccessStreamReference> thumbnail_;
    std::thread waiter_;
};

}  // namespace plat::storage::detail
