#pragma once

// One phone file that can be dragged out of the window before its bytes are on the PC. The
// page makes a placeholder and turns it into a streamed file; when a drag starts, the page is
// asked for the real file; every read of the streamed file waits (without a time-out) for the
// page's one answer: a file, whose bytes are then copied to the reader; nothing (the download
// was cancelled), which ends the read as incomplete; or an error, which fails it.
//
// Threads: the setters and InvokeRequestFile run on the caller's (UI) thread; the file
// operations on the thread pool; reads arrive on platform threads, several at once. The
// answer is a one-shot try-completion; the other state is guarded, and the last write wins.
// The platform's read handler holds this object weakly.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/StreamedFiles.h"

namespace LinkdeckPwa::WebObjects::Disk {

class StreamedStorageItemWrapper : public CommonComponent::Subscribable,
                                   public std::enable_shared_from_this<StreamedStorageItemWrapper> {
public:
    // With a file, the drag needs no streaming: it offers that file.
    [[nodiscard]] static std::shared_ptr<StreamedStorageItemWrapper>
    CreateStreamedStorageItemWrapper(std::shared_ptr<StorageItemWrapper> file);
    explicit StreamedStorageItemWrapper(std::shared_ptr<StorageItemWrapper> file);

    [[nodiscard]] bool MarkAsSuccess() const;
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] std::shared_ptr<plat::storage::StorageFile> StreamableFile() const;

    plat::Task<std::shared_ptr<StorageItemWrapper>> CreateStreamedStorageFile(
        std::shared_ptr<StorageItemWrapper> dummyFile, std::vector<std::uint8_t> thumbBuffer);
    plat::Task<std::shared_ptr<plat::storage::StorageFile>> UpdateDraggableFile(
        std::shared_ptr<StorageItemWrapper> tempFile, std::vector<std::uint8_t> thumbBuffer);
    // True when this call gave the answer; a later answer still sets StreamableFile and
    // MarkAsSuccess, but not what the reads get.
    bool SetStorageFileTaskResult(std::shared_ptr<StorageItemWrapper> file);
    void FailStorageFileTaskResult(std::string error);
    void SetIsValid(bool isValid);
    void InvokeRequestFile();
    plat::Task<bool> DeleteDummyFile();

    plat::Event<> FileRequested;

private:
    static plat::FireAndForget StreamedFileWriter(
        std::weak_ptr<StreamedStorageItemWrapper> weak,
        std::shared_ptr<plat::storage::StreamedFileDataRequest> request);
    static plat::FireAndForget ObserveStorageFileTask(
        plat::Task<std::shared_ptr<plat::storage::StorageFile>> task);
    void SetMarkAsSuccess(bool value);
    void SetStreamableFile(std::shared_ptr<plat::storage::StorageFile> file);

    plat::TaskCompletionSource<std::shared_ptr<plat::storage::StorageFile>> storageFileTask_{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    mutable std::mutex mutex_;
    bool markAsSuccess_ = false;
    bool isValid_ = true;
    std::shared_ptr<plat::storage::StorageFile> streamableFile_;
    std::shared_ptr<StorageItemWrapper> dummyFile_;
    // The streamed file made last: it keeps serving reads (StreamableFile may have moved on
    // to the real file) until this object or its placeholder goes.
    std::shared_ptr<plat::storage::StorageFile> streamedFile_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
