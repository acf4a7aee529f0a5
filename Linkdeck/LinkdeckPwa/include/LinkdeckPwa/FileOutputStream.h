#pragma once

// A file the page writes in pieces. Writes and Close run one after another in call order on
// the thread pool, whether or not the page awaits each; every result is delivered on the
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
#include "plat/storage/RandomAccessStream.h"

namespace LinkdeckPwa {

class FileOutputStream : public std::enable_shared_from_this<FileOutputStream> {
public:
    FileOutputStream(std::shared_ptr<plat::storage::RandomAccessStream> stream,
                     std::shared_ptr<plat::SyncContext> syncContext);

    [[nodiscard]] static std::shared_ptr<FileOutputStream> Create(
        std::shared_ptr<plat::storage::RandomAccessStream> stream, std::shared_ptr<plat::SyncContext> syncContext);
    // Script's form: an argument of another type counts as none.
    [[nodiscard]] static std::shared_ptr<FileOutputStream> CreateFromObjects(
        const plat::jsengine::NativeObject& stream, const plat::jsengine::NativeObject& syncContext);

    plat::Task<bool> Write(std::vector<std::uint8_t> buffer);
    plat::Task<bool> Close();

private:
    using Job = std::function<void()>;
    plat::Task<bool> Enqueue(Job job);
    void RunQueue();

    const std::shared_ptr<plat::storage::RandomAccessStream> stream_;
    const std::shared_ptr<plat::SyncContext> syncContext_;
    std::mutex mutex_;
    std::deque<Job> queue_;
    bool running_ = false;
};

}  // namespace LinkdeckPwa
