#pragma once

// The page's disk utilities: thumbnails of files and media sources for videos. Lives on the
// thread that made it, which must have a SyncContext (the UI thread): its posted operations
// run there and resume there after each wait; the thumbnail attempts themselves run on the
// thread pool. Holds no state between calls; several operations may run at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "LinkdeckPwa/WebObjects/Disk/VideoMediaStream.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/storage/Thumbnails.h"

namespace LinkdeckPwa {

class DiskUtils {
public:
    using ReadResult = std::shared_ptr<WebObjects::Disk::ReadFromDiskResult>;
    using FileWrapper = std::shared_ptr<WebObjects::Disk::StorageItemWrapper>;

    // Throws InvalidOperationException on a thread without a current SyncContext.
    DiskUtils();

    // Posted: the file's thumbnail at the mode's default size (or the given longest edge), an
    // icon when the file has no picture, or null; fails when the last attempt fails.
    plat::Task<ReadResult> GetStorageFileThumbnailWrapper(FileWrapper file);
    plat::Task<ReadResult> GetStorageFileThumbnailWithLength(FileWrapper file, std::uint32_t requestedEdgeLength);
    // Synchronous: a one-item playback list of the video, wrapped for the page. The calling
    // thread must have a SyncContext (failures are raised there).
    std::shared_ptr<WebObjects::Disk::VideoMediaStream> FetchIMediaSource(FileWrapper src);

    // Worker: a PicturesView attempt whose failure only leads on to a SingleItem attempt,
    // whose failure fails the routine.
    static plat::Task<ReadResult> InternalGetStorageFileThumbnailWrapper(
        std::shared_ptr<plat::storage::StorageFile> file, std::optional<std::uint32_t> requestedEdgeLength);
    // Worker: one attempt in `mode`; null when the platform gives no thumbnail, and also on
    // failure when `preventException`. The result's size is the bytes actually read.
    static plat::Task<ReadResult> InternalGetStorageFileThumbnail(std::shared_ptr<plat::storage::StorageFile> file,
                                                                  std::optional<std::uint32_t> requestedEdgeLength,
                                                                  plat::storage::ThumbnailMode mode,
                                                                  bool preventException);

    // Posted: whether the system opened the file (with its default application: Linux has no
    // chooser, so the options form opens it the same way), the file's folder, or the folder.
    // Executable content is never started and gives false.
    plat::Task<bool> LaunchFile(FileWrapper file);
    plat::Task<bool> LaunchFileWithOptions(FileWrapper file);
    plat::Task<bool> OpenContainingFolder(FileWrapper file);
    plat::Task<bool> LaunchFolder(std::shared_ptr<WebObjects::Disk::StorageFolderWrapper> folder);

    using FolderWrapper = std::shared_ptr<WebObjects::Disk::StorageFolderWrapper>;

    // Posted: the whole text of the file at `path`, which must lie in an app folder or the
    // package folder (else UnauthorizedAccessException). A byte-order mark selects UTF-8,
    // UTF-16 or UTF-32; bytes that are not valid UTF-8 become U+FFFD. Read on the pool.
    plat::Task<std::string> GetFileContent(std::string path);
    // Posted / direct: an app folder's or a granted item's file or folder by absolute path.
    plat::Task<FileWrapper> GetStorageFile(std::string path);
    plat::Task<FolderWrapper> GetStorageFolder(std::string path);
    // Posted: false when the file is gone; other failures fail.
    plat::Task<bool> StorageFileExists(FileWrapper file);
    plat::Task<bool> DeleteStorageFile(FileWrapper file);
    // Worker: copies under the file's own name, a unique variant when it is taken.
    plat::Task<FileWrapper> CopyToFolder(FileWrapper file, FolderWrapper folder);
    // Worker: `src`'s content replaces the file `dst` (which keeps its name and place), or
    // `src` itself takes `dst`'s place.
    plat::Task<bool> CopyAndReplaceAsync(FileWrapper src, FileWrapper dst);
    plat::Task<bool> MoveAndReplaceAsync(FileWrapper src, FileWrapper dst);
    // Worker: one after another under unique names; a failed copy fails the call and keeps
    // the earlier copies.
    plat::Task<bool> CopyFilesToFolder(std::vector<FileWrapper> files, FolderWrapper dst);
    // Posted; the option is a NameCollisionOption (0 to 2), else ArgumentException.
    plat::Task<bool> RenameStorageFile(FileWrapper itemWrapper, std::string desiredName,
                                       std::int32_t nameCollisionOption);
    // Posted; the option is a CreationCollisionOption (0 to 3), else ArgumentException.
    plat::Task<FolderWrapper> CreateFolder(FolderWrapper parentDir, std::string newFolderName,
                                           std::int32_t creationCollisionOption);
    // Direct: a fresh copy of the tree under `targetParentWrapper`, replacing a folder of the
    // name there. A target that would be the source or lie inside it is ArgumentException
    // with nothing created.
    plat::Task<FolderWrapper> CopyStorageFolder(FolderWrapper srcWrapper, FolderWrapper targetParentWrapper);
    static plat::Task<FolderWrapper> CopyFolderInternal(std::shared_ptr<plat::storage::StorageFolder> src,
                                                        std::shared_ptr<plat::storage::StorageFolder> targetParent);
    // Worker: the known folder for the first locally authenticated local user (or the current
    // user when there is none). An integer outside the platform's enumeration (0 to 16) is
    // ArgumentException; a known folder Linux has no form of is NotSupportedException.
    plat::Task<FolderWrapper> GetKnownFolder(std::int32_t folderId);
    // Posted: the free bytes of the volume holding the local folder.
    plat::Task<std::uint64_t> GetAvailableFreeSpace();

    // Posted: saves the file at `path` where the user chooses (false when cancelled); lets
    // the user choose a folder for the files, copied one after another on the pool under
    // unique names (false when cancelled; a failed copy fails the call and keeps the earlier
    // ones); or lets the user choose a file to be written later (null when cancelled).
    plat::Task<bool> SaveToUserSelectedFolder(std::string path, std::string suggestedFileName,
                                              std::string fileTypeDescription,
                                              std::vector<std::string> suggestedExtention);
    plat::Task<bool> SaveMultipleFilesToUserSelectedFolder(std::vector<FileWrapper> files);
    plat::Task<FileWrapper> SaveUnreadyFileToUserSelectedFolder(std::string suggestedFileName,
                                                                std::string fileTypeDescription,
                                                                std::vector<std::string> suggestedExtention);

    // Posted: puts on the clipboard the picture and the file (CopyImageFile), or the files in
    // array order (CopyStorageFiles, an empty array giving an empty list), read-only, asking
    // for a copy; true.
    plat::Task<bool> CopyImageFile(FileWrapper file);
    plat::Task<bool> CopyStorageFiles(std::vector<FileWrapper> files);

    // Direct: deletes the item with the default option; true, or false (logged) on any failure.
    static plat::Task<bool> SafeDeleteStorageItem(std::shared_ptr<plat::storage::IStorageItem> item);

private:
    static plat::Task<ReadResult> PostedThumbnail(std::shared_ptr<plat::SyncContext> context, FileWrapper file,
                                                  std::optional<std::uint32_t> requestedEdgeLength);

    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa
