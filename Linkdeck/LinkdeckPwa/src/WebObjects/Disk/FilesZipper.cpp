/*
 * Builds a zip in the app's temporary folder, either from a set of files or from a whole folder.
 * Loose files are first copied into a staging folder under the local cache; a given folder is
 * archived where it stands. Both ways check their arguments, delete an older archive of the same
 * name, and then meet in CreateZipFile, which runs the blocking write through plat::Run and wraps
 * the result. The source folder is deleted afterwards only if it lies inside one of the app's
 * scratch folders.
 */
#include "LinkdeckPwa/WebObjects/Disk/FilesZipper.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "Common/Logging/Logger.h"
#include "FolderArchive.h"
#include "FolderPaths.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::UiCommon::Logger;
using plat::storage::ApplicationDataFolders;
using plat::storage::CreationCollisionOption;
using plat::storage::StorageFolder;

namespace {

constexpr const char* kZipExtension = ".zip";
// The range check treats this as the highest option, so it has to move if the enumeration gains a
// later value.
constexpr std::int32_t kLastCreationCollisionOption = static_cast<std::int32_t>(CreationCollisionOption::OpenIfExists);

// The option arrives as a plain integer; checking it before the cast keeps a value outside the
// enumeration from reaching the storage calls.
CreationCollisionOption ToCreationOption(std::int32_t value) {
    if (value < 0 || value > kLastCreationCollisionOption) {
        throw plat::ArgumentException("The value is not a creation collision option.");
    }
    return static_cast<CreationCollisionOption>(value);
}

// The archive's file name; both it and the staging folder's name must be single valid names.
std::string ArchiveName(const std::string& zipName) {
    plat::storage::ValidateItemName(zipName);
    // For "report" the staging folder is asked for as "report" and the archive is "report.zip".
    auto name = zipName + kZipExtension;
    plat::storage::ValidateItemName(name);
    return name;
}

// Only the app's scratch folders hold folders made to be archived and thrown away.
bool IsInAppScratch(const StorageFolder& folder) {
    const auto real = RealPathOf(folder);
    for (const auto& scratch : {ApplicationDataFolders::LocalCacheFolder(), ApplicationDataFolders::TemporaryFolder()}) {
        // The test is strict: with a scratch folder /x/cache, /x/cache/report qualifies, while
        // /x/cache itself and /x/cache2 do not, so a scratch root is never deleted.
        if (IsStrictlyInside(real, RealPathOf(*scratch))) return true;
    }
    return false;
}

}  // namespace

plat::Task<FilesZipper::FileWrapper> FilesZipper::CreateTempZipFromFiles(std::vector<FileWrapper> fileWrappers,
                                                                          std::string zipName,
                                                                          std::int32_t creationCollisionOption) {
    Logger::LogFunction();
    // All arguments are checked before the first storage call, so bad input leaves an earlier
    // archive of that name in place.
    const auto option = ToCreationOption(creationCollisionOption);
    const auto archiveName = ArchiveName(zipName);
    // CopyFilesToFolderToBeZipped dereferences each wrapper and its file without looking again, so
    // empty ones have to be refused here.
    if (std::any_of(fileWrappers.begin(), fileWrappers.end(),
                    [](const FileWrapper& file) { return !file || !file->StorageFile(); })) {
        throw plat::ArgumentNullException("fileWrappers");
    }
    auto archiveFolder = ApplicationDataFolders::TemporaryFolder();
    co_await DeletExistingZipIfNeeded(archiveFolder, archiveName);
    // The caller's collision option governs only this staging folder; the archive's own name is
    // freed by the step above.
    auto staging = co_await CreateFolderToZip(zipName, option);
    co_await CopyFilesToFolderToBeZipped(std::move(fileWrappers), staging);
    co_return co_await CreateZipFile(staging, archiveFolder, archiveName);
}

// Callers should expect to lose the folder if it lies in the app's scratch space, because
// CreateZipFile deletes it there.
plat::Task<FilesZipper::FileWrapper> FilesZipper::CreateTempZipFromFolder(FolderWrapper folderToZip,
                                                                           std::string zipName) {
    Logger::LogFunction();
    const auto archiveName = ArchiveName(zipName);
    if (!folderToZip || !folderToZip->Folder()) throw plat::ArgumentNullException("folderToZip");
    auto archiveFolder = ApplicationDataFolders::TemporaryFolder();
    co_await DeletExistingZipIfNeeded(archiveFolder, archiveName);
    co_return co_await CreateZipFile(folderToZip->Folder(), archiveFolder, archiveName);
}

plat::Task<std::shared_ptr<StorageFolder>> FilesZipper::CreateFolderToZip(std::string zipName,
                                                                         CreationCollisionOption creationCollisionOption) {
    // Later steps use the returned folder and not its name, since a collision option may yield a
    // differently named one.
    co_return co_await ApplicationDataFolders::LocalCacheFolder()->CreateFolderAsync(std::move(zipName),
                                                                                     creationCollisionOption);
}

plat::Task<void> FilesZipper::DeletExistingZipIfNeeded(std::shared_ptr<StorageFolder> containingFolder,
                                                       std::string zipName) {
    Logger::LogFunction();
    const auto existing = co_await containingFolder->TryGetItemAsync(std::move(zipName));
    if (existing) {
        Logger::Log("Existing zip found, deleting");
        co_await existing->DeleteAsync();
    }
}

plat::Task<void> FilesZipper::CopyFilesToFolderToBeZipped(std::vector<FileWrapper> filesToZip,
                                                          std::shared_ptr<StorageFolder> folderToZip) {
    Logger::LogFunction();
    for (const auto& wrapper : filesToZip) {
        const auto file = wrapper->StorageFile();
        Logger::LogPrivate("Copying file " + file->Path());
        (void)co_await file->CopyAsync(folderToZip, file->Name());
    }
}

plat::Task<FilesZipper::FileWrapper> FilesZipper::CreateZipFile(std::shared_ptr<StorageFolder> folderToZip,
                                                                std::shared_ptr<StorageFolder> folderToContainZip,
                                                                std::string zipFullName) {
    Logger::LogFunction();
    // The name was checked to be one plain name, so this stays inside the archive folder.
    const auto archivePath = RealPathOf(*folderToContainZip) / zipFullName;
    Logger::LogPrivate("Creating zip from " + folderToZip->Path() + " to " + archivePath.string());
    // The lambda holds its own reference to the folder, which keeps the object behind the
    // descriptor alive during the write.
    auto write = [folderToZip, archivePath] { WriteFolderArchive(folderToZip->Fd(), archivePath); };
    co_await plat::Run(std::move(write));
    auto archive = co_await folderToContainZip->GetFileAsync(std::move(zipFullName));
    // Decided while the folder still exists and after the archive has been found, so a failed
    // write never costs the source.
    const bool scratch = IsInAppScratch(*folderToZip);
    if (scratch) {
        co_await folderToZip->DeleteAsync();
    }
    co_return std::make_shared<StorageItemWrapper>(std::move(archive));
}

}  // namespace LinkdeckPwa::WebObjects::Disk
