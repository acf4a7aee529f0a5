#pragma once

// Packs files, or one folder, into a ZIP archive in the app's temporary folder, for sending
// many items as one. Both operations start on the calling thread and resume on its context
// after each wait; the archive itself is written on the thread pool. No state, no lock: two
// calls with the same name race on the same archive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Task.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa::WebObjects::Disk {

class FilesZipper {
public:
    using FileWrapper = std::shared_ptr<StorageItemWrapper>;
    using FolderWrapper = std::shared_ptr<StorageFolderWrapper>;

    // Copies the files into the staging folder `zipName` of the local cache (made with
    // `creationCollisionOption`, 0 to 3; names kept, a second file of one name fails), archives
    // it as "<zipName>.zip" in the temporary folder (replacing an older one) and removes the
    // staging folder. A bad name or option is ArgumentException with nothing created.
    plat::Task<FileWrapper> CreateTempZipFromFiles(std::vector<FileWrapper> fileWrappers, std::string zipName,
                                                   std::int32_t creationCollisionOption);
    // Archives the folder as "<zipName>.zip" in the temporary folder. The folder is removed
    // afterwards only when it lies inside the local cache or temporary folder (the app's
    // scratch); anywhere else it is the user's and stays.
    plat::Task<FileWrapper> CreateTempZipFromFolder(FolderWrapper folderToZip, std::string zipName);

private:
    static plat::Task<std::shared_ptr<plat::storage::StorageFolder>> CreateFolderToZip(
        std::string zipName, plat::storage::CreationCollisionOption creationCollisionOption);
    static plat::Task<void> DeletExistingZipIfNeeded(std::shared_ptr<plat::storage::StorageFolder> containingFolder,
                                                     std::string zipName);
    static plat::Task<void> CopyFilesToFolderToBeZipped(std::vector<FileWrapper> filesToZip,
                                                        std::shared_ptr<plat::storage::StorageFolder> folderToZip);
    static plat::Task<FileWrapper> CreateZipFile(std::shared_ptr<plat::storage::StorageFolder> folderToZip,
                                                 std::shared_ptr<plat::storage::StorageFolder> folderToContainZip,
                                                 std::string zipFullName);
};

}  // namespace LinkdeckPwa::WebObjects::Disk
