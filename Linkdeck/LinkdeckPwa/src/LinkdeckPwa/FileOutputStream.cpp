#include "LinkdeckPwa/FileOutputStream.h"

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/InMemoryRandomAccessStream.h"
#include "plat/storage/RandomAccessStream.h"
#include "plat/ThreadPool.h"

namespace LinkdeckPwa {

namespace {

std::shared_ptr<plat::storage::IRandomAccessStream> Checked(std::shared_ptr<plat::storage::IRandomAccessStream> stream) {
    if (!stream) throw plat::ArgumentNullException("The stream is null.");
    return stream;
}

}  // namespace

FileOutputStream::FileOutputStream(std::shared_ptr<plat::storage::IRandomAccessStream> stream,
                                   std::shared_ptr<plat::SyncContext> syncContext)
    : stream_(Checked(std::move(stream))), writer_(stream_), syncContext_(std::move(syncContext)) {}

std::shared_ptr<FileOutputStream> FileOutputStream::Create(std::shared_ptr<plat::storage::IRandomAccessStream> stream,
                                                           std::shared_ptr<plat::SyncContext> syncContext) {
    return std::make_shared<FileOutputStream>(std::move(stream), std::move(syncContext));
}

std::shared_ptr<FileOutputStream> FileOutputStream::CreateFromObjects(const plat::jsengine::NativeObject& stream,
                                                                      const plat::jsengine::NativeObject& syncContext) {
    std::shared_ptr<plat::storage::IRandomAccessStream> typedStream;
    if (stream.Type() == typeid(plat::storage::RandomAccessStream)) {
        typedStream = std::static_pointer_cast<plat::storage::RandomAccessStream>(stream.Pointer());
    } else if (stream.Type() == typeid(plat::storage::InMemoryRandomAccessStream)) {
        typedStream = std::static_pointer_cast<plat::storage::InMemoryRandomAccessStream>(stream.Pointer());
    } else if (stream.Type() == typeid(plat::storage::IRandomAccessStream)) {
        typedStream = std::static_pointer_cast<plat::storage::IRandomAccessStream>(stream.Pointer());
    }
    std::shared_ptr<plat::SyncContext> context;
    if (syncContext.Type() == typeid(plat::SyncContext)) {
        context = std::static_pointer_cast<plat::SyncContext>(syncContext.Pointer());
    }
    return Create(std::move(typedStream), std::move(context));
}

plat::Task<void> FileOutputStream::WriteChunk(std::shared_ptr<FileOutputStream> self,
                                              std::vector<std::uint8_t> buffer) {
    self->writer_.WriteBytes(buffer);
    (void)co_await self->writer_.StoreAsync();
    (void)co_await self->writer_.FlushAsync();
}

plat::Task<bool> FileOutputStream::Write(std::vector<std::uint8_t> buffer) {
    auto job = [self = shared_from_this(), buffer = std::move(buffer)] { return WriteChunk(self, buffer); };
    return Enqueue(std::move(job));
}

plat::Task<bool> FileOutputStream::Close() {
    auto job = [stream = stream_] {
        stream->Dispose();
        return plat::CompletedTask();
    };
    return Enqueue(std::move(job));
}

plat::Task<bool> FileOutputStream::Enqueue(Job job) {
    plat::TaskCompletionSource<bool> completion;
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(job), completion});
        start = !std::exchange(running_, true);
    }
    if (start) plat::Detach(Drain(shared_from_this()));
    return completion.GetTask();
}

void FileOutputStream::Deliver(const plat::TaskCompletionSource<bool>& completion, std::exception_ptr failure) const {
    auto complete = [completion, failure] {
        if (failure) {
            completion.SetException(failure);
        } else {
            completion.SetResult(true);
        }
    };
    if (!syncContext_ || !syncContext_->TryPost(complete)) complete();
}

plat::Task<void> FileOutputStream::Drain(std::shared_ptr<FileOutputStream> self) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    while (true) {
        Pending next;
        {
            std::lock_guard lock(self->mutex_);
            if (self->queue_.empty()) {
                self->running_ = false;
                co_return;
            }
            next = std::move(self->queue_.front());
            self->queue_.pop_front();
        }
        std::exception_ptr failure;
        try {
            co_await next.job();
        } catch (...) {
            failure = std::current_exception();
        }
        self->Deliver(next.completion, failure);
    }
}

}  // namespace LinkdeckPwa
