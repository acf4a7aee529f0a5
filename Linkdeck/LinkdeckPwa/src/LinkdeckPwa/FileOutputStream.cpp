#include "LinkdeckPwa/FileOutputStream.h"

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"

namespace LinkdeckPwa {

FileOutputStream::FileOutputStream(std::shared_ptr<plat::storage::RandomAccessStream> stream,
                                   std::shared_ptr<plat::SyncContext> syncContext)
    : stream_(std::move(stream)), syncContext_(std::move(syncContext)) {
    if (!stream_) throw plat::ArgumentNullException("The stream is null.");
}

std::shared_ptr<FileOutputStream> FileOutputStream::Create(std::shared_ptr<plat::storage::RandomAccessStream> stream,
                                                           std::shared_ptr<plat::SyncContext> syncContext) {
    return std::make_shared<FileOutputStream>(std::move(stream), std::move(syncContext));
}

std::shared_ptr<FileOutputStream> FileOutputStream::CreateFromObjects(const plat::jsengine::NativeObject& stream,
                                                                      const plat::jsengine::NativeObject& syncContext) {
    std::shared_ptr<plat::storage::RandomAccessStream> typedStream;
    if (stream.Type() == typeid(plat::storage::RandomAccessStream)) {
        typedStream = std::static_pointer_cast<plat::storage::RandomAccessStream>(stream.Pointer());
    }
    std::shared_ptr<plat::SyncContext> context;
    if (syncContext.Type() == typeid(plat::SyncContext)) {
        context = std::static_pointer_cast<plat::SyncContext>(syncContext.Pointer());
    }
    return Create(std::move(typedStream), std::move(context));
}

plat::Task<bool> FileOutputStream::Write(std::vector<std::uint8_t> buffer) {
    auto job = [stream = stream_, buffer = std::move(buffer)] {
        if (!buffer.empty()) {
            (void)stream->Write(buffer);
        }
        stream->Flush();
    };
    return Enqueue(std::move(job));
}

plat::Task<bool> FileOutputStream::Close() {
    auto job = [stream = stream_] { stream->Dispose(); };
    return Enqueue(std::move(job));
}

plat::Task<bool> FileOutputStream::Enqueue(Job job) {
    plat::TaskCompletionSource<bool> completion;
    auto deliver = [completion, context = syncContext_](std::exception_ptr failure) {
        auto complete = [completion, failure] {
            if (failure) {
                completion.SetException(failure);
            } else {
                completion.SetResult(true);
            }
        };
        if (!context || !context->TryPost(complete)) complete();
    };
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back([job = std::move(job), deliver] {
            try {
                job();
                deliver(nullptr);
            } catch (...) {
                deliver(std::current_exception());
            }
        });
        start = !std::exchange(running_, true);
    }
    if (start) {
        plat::ThreadPool::Default()->Post([self = shared_from_this()] { self->RunQueue(); });
    }
    return completion.GetTask();
}

void FileOutputStream::RunQueue() {
    while (true) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                running_ = false;
                return;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        next();
    }
}

}  // namespace LinkdeckPwa
