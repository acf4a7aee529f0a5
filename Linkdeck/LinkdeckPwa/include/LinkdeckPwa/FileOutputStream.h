#pragma once

// A file the page writes in pieces. Writes and Close run one after another in call order on
// the thread pool, whether or not the page awaits each (a write stores its bytes through a
// data writer at the stream's position and flushes); every result is delivered on the
// context given at creation (with none, on the pool). After Close every Write fails.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>

#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/DataWriter.h"
#include "plat/storage/IRandomAccessStream.h"

namespace LinkdeckPwa {

class FileOutputStream : public std::enable_shared_from_this<FileOutputStream> {
public:
    FileOutputStream(std::shared_ptr<plat::storage::IRandomAccessStream> stream,
                     std::shared_ptr<plat::SyncContext> syncContext);

    [[nodiscard]] static std::shared_ptr<FileOutputStream> Create(
        std::shared_ptr<plat::storage::IRandomAccessStream> stream, std::shared_ptr<plat::SyncContext> syncContext);
    // Script's form: an argument of another type counts as none.
    [[nodiscard]] static std::shared_ptr<FileOutputStream> CreateFromObjects(
        const plat::jsengine::NativeObject& stream, const plat::jsengine::NativeObject& syncContext);

    plat::Task<bool> Write(std::vector<std::uint8_t> buffer);
    plat::Task<bool> Close();

private:
    using Job = std::function<plat::Task<void>()>;
    struct Pending {
        Job job;
        plat::TaskCompletionSource<bool> completion;
    };
    plat::Task<bool> Enqueue(Job job);
    // Completes on the context, or here without one (or once it has shut down).
    void Deliver(const plat::TaskCompletionSource<bool>& completion, std::exception_ptr failure) const;
    static plat::Task<void> Drain(std::shared_ptr<FileOutputStream> self);
    static plat::Task<void> WriteChunk(std::shared_ptr<FileOutputStream> self, std::vector<std::uint8_t> buffer);

    const std::shared_ptr<plat::storage::IRandomAccessStream> stream_;
    plat::storage::DataWriter writer_;  // used only by the queue's jobs, one at a time
    const std::shared_ptr<plat::SyncContext> syncContext_;
    std::mutex mutex_;
    std::deque<Pending> queue_;
    bool running_ = false;
};

}  // namespace LinkdeckPwa
