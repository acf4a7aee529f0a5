#pragma once

// A small file-system handle for the page, rooted at one folder: lists, creates, opens, moves,
// sizes and deletes beneath it. Made on a thread with a SyncContext (the UI thread); every
// operation is posted there and resumes there after each storage wait, so bodies never run at
// once but interleave at their waits. Every path is relative to the root and resolved by the
// storage layer, which refuses anything that would leave it ("..", an absolute path, a link
// out). No lock, no cancellation, no state beyond the root.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinkdeckPwa/FileOutputStream.h"
#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa {

class DiskIoOperations {
public:
    using FileWrapper = std::shared_ptr<WebObjects::Disk::StorageItemWrapper>;
    using FolderWrapper = std::shared_ptr<WebObjects::Disk::StorageFolderWrapper>;

    // Throws InvalidOperationException on a thread without a SyncContext, ArgumentNullException
    // for no folder.
    explicit DiskIoOperations(std::shared_ptr<plat::storage::StorageFolder> folder);
    [[nodiscard]] static std::shared_ptr<DiskIoOperations> CreateDiskIoOperations(
        std::shared_ptr<plat::storage::StorageFolder> folder);

    plat::Task<FolderWrapper> GetFolder(std::string path);
    plat::Task<FileWrapper> GetFile(std::string path);
    // The launcher's answer: false when the system declined to open the folder.
    plat::Task<bool> LaunchFolder(std::string path);
    plat::Task<std::shared_ptr<WebObjects::Disk::ReadFromDiskResult>> GetFileThumbnailWrapper(std::string path);
    // Moves a file out of the application-data folder `sourceDir` (a folder name such as
    // "LocalCacheFolder") into `targetDirPath` under the root, never over another file: the
    // result is the final name, a unique variant when the name was taken.
    plat::Task<std::string> Move(std::string srcFileName, std::string sourceDir, std::string targetDirPath,
                                 std::string targetFileName);
    plat::Task<FileWrapper> MoveToTargetFolder(std::string srcFileName, std::string sourceDir, FolderWrapper targetFolder,
                                               std::string targetFileName);
    // Creates the folder or opens the one there.
    plat::Task<bool> Mkdir(std::string name);
    // The folder and everything in it, for good.
    plat::Task<bool> Rmdir(std::string name);
    // False for a missing item, never a failure (a path that would leave the root still fails).
    plat::Task<bool> Exists(std::string path);
    plat::Task<std::vector<FileWrapper>> ListStorageFiles(std::string folderPath);
    // Creates or truncates the file and opens it for writing.
    plat::Task<std::shared_ptr<FileOutputStream>> Open(std::string filePath);
    // The total size of the named subfolders (a missing name or a file adds nothing), or of
    // the whole root when `folders` is empty.
    plat::Task<std::uint64_t> GetFoldersSize(std::vector<std::string> folders);
    // Deletes every item directly under the root; false when any one could not be deleted,
    // the others being deleted all the same.
    plat::Task<bool> DeleteAllFiles();

    struct Root {
        std::shared_ptr<plat::SyncContext> context;
        std::shared_ptr<plat::storage::StorageFolder> folder;
    };

private:
    const Root root_;
};

// Makes handles on the application-data folders by name.
class DiskIoOperationsFactory {
public:
    // "LocalFolder", "RoamingFolder", "TemporaryFolder" or "LocalCacheFolder"; another name, or
    // a folder the platform does not have here ("SharedLocalFolder"), is ArgumentException.
    [[nodiscard]] std::shared_ptr<DiskIoOperations> CreateDiskOperations(const std::string& folderName) const;
};

}  // namespace LinkdeckPwa
