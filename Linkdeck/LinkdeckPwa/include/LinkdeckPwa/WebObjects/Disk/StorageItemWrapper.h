#pragma once

// One file as the page holds it: identity, properties, and ranged reads through one shared
// read stream. Open and Close count: the stream opens on the count's step from 0 to 1 and is
// released on the step from 1 to 0, once the reads that hold it end. Getters and Close run on
// the caller's thread, the other members on the thread pool; all of them may overlap. A
// wrapper around no file is valid, and every member that reads the file throws
// NullReferenceException.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "plat/Task.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa::WebObjects::Disk {

class StorageItemWrapper {
public:
    explicit StorageItemWrapper(std::shared_ptr<plat::storage::StorageFile> file) : file_(std::move(file)) {}
    [[nodiscard]] static std::shared_ptr<StorageItemWrapper> CreateStorageItemWrapper(
        std::shared_ptr<plat::storage::StorageFile> file) {
        return std::make_shared<StorageItemWrapper>(std::move(file));
    }

    [[nodiscard]] std::string ContentType() const { return File().ContentType(); }
    [[nodiscard]] std::shared_ptr<plat::storage::StorageFile> StorageFile() const { return file_; }
    [[nodiscard]] std::string FolderRelativeId() const { return File().FolderRelativeId(); }
    [[nodiscard]] std::string Name() const { return File().Name(); }
    [[nodiscard]] std::string Path() const { return File().Path(); }

    plat::Task<void> Open();
    void Close();
    // Bytes `start` to `end`, both inclusive, cut at the end of the file; start < 0 or
    // end < start, or more than 2^31 - 1 bytes, is an ArgumentOutOfRangeException. Size is
    // the number of bytes read.
    plat::Task<std::shared_ptr<ReadFromDiskResult>> Read(std::int64_t start, std::int64_t end);
    plat::Task<std::uint64_t> GetFileSize();
    // Never fails: an unreadable attribute counts as not hidden.
    plat::Task<bool> IsHidden();
    // The image's size, else the video's, else null (both asked for every file).
    plat::Task<std::shared_ptr<StorageFileMediaDimensions>> GetMediaDimensions();

private:
    [[nodiscard]] const plat::storage::StorageFile& File() const;

    const std::shared_ptr<plat::storage::StorageFile> file_;
    std::mutex mutex_;
    std::int32_t handlersCounter_ = 0;
    std::shared_ptr<plat::storage::RandomAccessStream> fileHandle_;
};

// One folder as the page holds it.
class StorageFolderWrapper {
public:
    explicit StorageFolderWrapper(std::shared_ptr<plat::storage::StorageFolder> folder) : folder_(std::move(folder)) {}
    [[nodiscard]] static std::shared_ptr<StorageFolderWrapper> CreateStorageFolderWrapper(
        std::shared_ptr<plat::storage::StorageFolder> folder) {
        return std::make_shared<StorageFolderWrapper>(std::move(folder));
    }

    [[nodiscard]] std::shared_ptr<plat::storage::StorageFolder> Folder() const { return folder_; }
    [[nodiscard]] std::string Name() const { return Checked().Name(); }
    [[nodiscard]] std::string Path() const { return Checked().Path(); }

    // Probes write access with a file of a fresh GUID name, deleted for good (a default delete
    // would fill the user's trash with probes): true when access is denied.
    plat::Task<bool> HasRestrictedPermissions();
    // The folder and everything in it, for good.
    plat::Task<bool> DeleteStorageFolder();

private:
    [[nodiscard]] const plat::storage::StorageFolder& Checked() const;

    const std::shared_ptr<plat::storage::StorageFolder> folder_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
