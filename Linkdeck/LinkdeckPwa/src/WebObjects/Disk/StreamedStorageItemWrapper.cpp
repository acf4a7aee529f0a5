#include "LinkdeckPwa/WebObjects/Disk/StreamedStorageItemWrapper.h"

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/storage/InMemoryRandomAccessStream.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::storage::StorageFile;
using plat::storage::StreamedFileFailureMode;

namespace {
constexpr std::uint32_t kCopyChunk = 1U << 20;
}

std::shared_ptr<StreamedStorageItemWrapper>
StreamedStorageItemWrapper::CreateStreamedStorageItemWrapper(
    std::shared_ptr<StorageItemWrapper> file) {
    auto wrapper = std::make_shared<StreamedStorageItemWrapper>(std::move(file));
    ObserveStorageFileTask(wrapper->storageFileTask_.GetTask());
    return wrapper;
}

StreamedStorageItemWrapper::StreamedStorageItemWrapper(std::shared_ptr<StorageItemWrapper> file) {
    if (file) {
        streamableFile_ = file->StorageFile();
        markAsSuccess_ = true;  // the file exists: nothing will be streamed
    }
}

plat::FireAndForget StreamedStorageItemWrapper::ObserveStorageFileTask(
    plat::Task<std::shared_ptr<StorageFile>> task) {
    Logger::LogFunction();
    std::exception_ptr failure;
    try {
        const auto file = co_await task.ConfigureAwait(false);
        Logger::Log(fmt::format("StorageFileTask resolved successfully. StorageFile exists={0}",
                                file ? "True" : "False"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(fmt::format("StorageFileTask rejected with ex={0}",
                            ExceptionUtils::ToStringNoStack(failure)));
}

bool StreamedStorageItemWrapper::MarkAsSuccess() const {
    std::lock_guard lock(mutex_);
    return markAsSuccess_;
}
bool StreamedStorageItemWrapper::IsValid() const {
    std::lock_guard lock(mutex_);
    return isValid_;
}
std::shared_ptr<StorageFile> StreamedStorageItemWrapper::StreamableFile() const {
    std::lock_guard lock(mutex_);
    return streamableFile_;
}
void StreamedStorageItemWrapper::SetMarkAsSuccess(bool value) {
    std::lock_guard lock(mutex_);
    markAsSuccess_ = value;
}
void StreamedStorageItemWrapper::SetStreamableFile(std::shared_ptr<StorageFile> file) {
    std::lock_guard lock(mutex_);
    streamableFile_ = std::move(file);
}
void StreamedStorageItemWrapper::SetIsValid(bool isValid) {
    std::lock_guard lock(mutex_);
    isValid_ = isValid;
}

plat::Task<std::shared_ptr<StorageItemWrapper>>
StreamedStorageItemWrapper::CreateStreamedStorageFile(std::shared_ptr<StorageItemWrapper> dummyFile,
                                                      std::vector<std::uint8_t> thumbBuffer) {
    {
        std::lock_guard lock(mutex_);
        dummyFile_ = dummyFile;
    }
    const auto self = shared_from_this();
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    auto file = co_await self->UpdateDraggableFile(std::move(dummyFile), std::move(thumbBuffer))
                    .ConfigureAwait(false);
    self->SetStreamableFile(file);
    co_return std::make_shared<StorageItemWrapper>(std::move(file));
}

plat::Task<std::shared_ptr<StorageFile>> StreamedStorageItemWrapper::UpdateDraggableFile(
    std::shared_ptr<StorageItemWrapper> tempFile, std::vector<std::uint8_t> thumbBuffer) {
    const auto self = shared_from_this();
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    if (self->MarkAsSuccess()) co_return self->StreamableFile();
    if (!tempFile || !tempFile->StorageFile()) throw plat::ArgumentNullException("tempFile");
    const auto thumbnail =
        std::make_shared<plat::storage::InMemoryRandomAccessStream>(std::move(thumbBuffer));
    Logger::LogPrivate("Creating delayed stream task for temp file=" + tempFile->Path());
    std::weak_ptr<StreamedStorageItemWrapper> weak = self;
    plat::storage::StreamedFileDataRequestedHandler handler =
        [weak](std::shared_ptr<plat::storage::StreamedFileDataRequest> request) {
            StreamedFileWriter(weak, std::move(request));
        };
    std::exception_ptr failure;
    std::shared_ptr<StorageFile> file;
    try {
        file = co_await StorageFile::ReplaceWithStreamedFileAsync(
                   tempFile->StorageFile(), std::move(handler),
                   plat::storage::RandomAccessStreamReference::CreateFromStream(thumbnail))
                   .ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    thumbnail->Dispose();
    if (failure) std::rethrow_exception(failure);
    Logger::LogPrivate("ReplaceWithStreamedFileAsync returned file with path=" + file->Path());
    {
        std::lock_guard lock(self->mutex_);
        self->streamedFile_ = file;
    }
    co_return file;
}

plat::FireAndForget StreamedStorageItemWrapper::StreamedFileWriter(
    std::weak_ptr<StreamedStorageItemWrapper> weak,
    std::shared_ptr<plat::storage::StreamedFileDataRequest> request) {
    std::exception_ptr failure;
    try {
        Logger::Log("Waiting for storageFile");
        auto answer = [&] {
            const auto self = weak.lock();
            if (!self) throw plat::ObjectDisposedException("The dragged file is gone.");
            self->SetMarkAsSuccess(true);
            return self->storageFileTask_.GetTask();
        }();
        const auto file = co_await answer.ConfigureAwait(false);
        if (!file) {
            request->FailAndClose(StreamedFileFailureMode::Incomplete);
            co_return;
        }
        Logger::LogPrivate("StorageFile is ready. name=" + file->Name());
        const auto source = co_await file->OpenReadAsync().ConfigureAwait(false);
        for (std::uint64_t offset = 0;;) {
            auto chunk = co_await source->ReadAtAsync(offset, kCopyChunk).ConfigureAwait(false);
            if (chunk.empty()) break;
            offset += chunk.size();
            co_await request->WriteAsync(std::move(chunk)).ConfigureAwait(false);
        }
        Logger::Log("Stream copy done");
        source->Dispose();
        Logger::Log("Disposing stream");
        request->Dispose();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, "Failed. Closing incomplete stream Exception ex=" +
                                     ExceptionUtils::ToStringNoStack(failure));
    request->FailAndClose(StreamedFileFailureMode::Failed);
}

bool StreamedStorageItemWrapper::SetStorageFileTaskResult(
    std::shared_ptr<StorageItemWrapper> file) {
    Logger::LogFunction();
    std::shared_ptr<StorageFile> storageFile;
    if (file) {
        Logger::LogPrivate("File " + file->Name() + " is ready, finalizing task");
        storageFile = file->StorageFile();
        SetStreamableFile(storageFile);
        SetMarkAsSuccess(true);
    } else {
        Logger::Log("File download cancelled");
        SetMarkAsSuccess(false);
    }
    return storageFileTask_.TrySetResult(std::move(storageFile));
}

void StreamedStorageItemWrapper::FailStorageFileTaskResult(std::string error) {
    Logger::Log("Error: " + error);
    (void)storageFileTask_.TrySetException(
        std::make_exception_ptr(plat::Exception(std::move(error))));
}

void StreamedStorageItemWrapper::InvokeRequestFile() {
    Logger::LogFunction();
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(FileRequested, *this);
}

plat::Task<bool> StreamedStorageItemWrapper::DeleteDummyFile() {
    Logger::LogFunction();
    const auto self = shared_from_this();
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    std::shared_ptr<StorageItemWrapper> dummy;
    {
        std::lock_guard lock(self->mutex_);
        dummy = self->dummyFile_;
    }
    std::exception_ptr failure;
    try {
        if (dummy && dummy->StorageFile())
            co_await dummy->StorageFile()->DeleteAsync().ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(self->mutex_);
        self->dummyFile_.reset();
    }
    if (failure) {
        Logger::Log(level_enum::err,
                    fmt::format("ex={0}", ExceptionUtils::ToStringNoStack(failure)));
        std::rethrow_exception(failure);
    }
    co_return true;
}

}  // namespace LinkdeckPwa::WebObjects::Disk
