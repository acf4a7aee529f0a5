#include "LinkdeckPwa/DiskIoOperations.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/Launcher.h"

namespace LinkdeckPwa {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using plat::storage::CreationCollisionOption;
using plat::storage::IStorageItem;
using plat::storage::NameCollisionOption;
using plat::storage::StorageFile;
using plat::storage::StorageFolder;
using plat::storage::StorageItemTypes;
using WebObjects::Disk::StorageFolderWrapper;
using WebObjects::Disk::StorageItemWrapper;
using Root = DiskIoOperations::Root;

namespace {

constexpr std::uint64_t kBytesPerMegabyte = 1'048'576;

enum class FailureText { NoStack, Full };

// Runs `body` on the root's context; a failure is logged and fails the operation unchanged.
template <typename Body>
auto Posted(std::shared_ptr<plat::SyncContext> context, FailureText text, Body body) -> decltype(body()) {
    co_await plat::SwitchTo(std::move(context));
    std::exception_ptr failure;
    try {
        co_return co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(text == FailureText::NoStack ? "ex=" + ExceptionUtils::ToStringNoStack(failure)
                                             : fmt::format("ex={0}", ExceptionUtils::FullText(failure)));
    std::rethrow_exception(failure);
}

plat::Task<DiskIoOperations::FolderWrapper> GetFolderBody(Root root, std::string path) {
    Logger::LogPrivate("path=" + path);
    auto folder = co_await root.folder->GetFolderAsync(std::move(path));
    co_return std::make_shared<StorageFolderWrapper>(std::move(folder));
}

plat::Task<DiskIoOperations::FileWrapper> GetFileBody(Root root, std::string path) {
    Logger::LogPrivate("path=" + path);
    auto file = co_await root.folder->GetFileAsync(std::move(path));
    co_return std::make_shared<StorageItemWrapper>(std::move(file));
}

plat::Task<bool> LaunchFolderBody(Root root, std::string path) {
    Logger::LogPrivate("path=" + path);
    const auto folder = co_await root.folder->GetFolderAsync(std::move(path));
    co_return co_await plat::appmodel::Launcher::Current()->LaunchFolderAsync(folder->Path(), {});
}

plat::Task<std::shared_ptr<WebObjects::Disk::ReadFromDiskResult>> ThumbnailBody(Root root, std::string path) {
    auto file = co_await root.folder->GetFileAsync(std::move(path));
    co_return co_await DiskUtils::InternalGetStorageFileThumbnailWrapper(std::move(file), std::nullopt);
}

// The file to move, in the named application-data folder (a folder name, not a path).
plat::Task<std::shared_ptr<StorageFile>> SourceFile(std::string sourceDir, std::string srcFileName) {
    const auto source = WebObjects::Disk::Utils::GetStorageFolderFromString(sourceDir);
    if (!source) throw plat::ArgumentException("The application-data folder does not exist here.");
    co_return co_await source->GetFileAsync(std::move(srcFileName));
}

plat::Task<std::string> MoveBody(Root root, std::string srcFileName, std::string sourceDir, std::string targetDirPath,
                                 std::string targetFileName) {
    Logger::LogPrivate("src=" + srcFileName + ", srcDir=" + sourceDir + ", targetDir=" + targetDirPath);
    const auto file = co_await SourceFile(std::move(sourceDir), std::move(srcFileName));
    auto target = co_await root.folder->GetFolderAsync(std::move(targetDirPath));
    co_await file->MoveAsync(std::move(target), std::move(targetFileName), NameCollisionOption::GenerateUniqueName);
    co_return file->Name();
}

plat::Task<DiskIoOperations::FileWrapper> MoveToTargetBody(std::string srcFileName, std::string sourceDir,
                                                           DiskIoOperations::FolderWrapper targetFolder,
                                                           std::string targetFileName) {
    if (!targetFolder || !targetFolder->Folder()) throw plat::ArgumentNullException("targetFolder");
    Logger::LogPrivate("src=" + srcFileName + ", srcDir=" + sourceDir + ", targetDir=" + targetFolder->Path());
    auto file = co_await SourceFile(std::move(sourceDir), std::move(srcFileName));
    co_await file->MoveAsync(targetFolder->Folder(), std::move(targetFileName), NameCollisionOption::GenerateUniqueName);
    co_return std::make_shared<StorageItemWrapper>(std::move(file));
}

plat::Task<bool> MkdirBody(Root root, std::string name) {
    Logger::LogPrivate("name=" + name);
    (void)co_await root.folder->CreateFolderAsync(std::move(name), CreationCollisionOption::OpenIfExists);
    co_return true;
}

plat::Task<bool> RmdirBody(Root root, std::string name) {
    Logger::LogPrivate("name=" + name);
    const auto folder = co_await root.folder->GetFolderAsync(std::move(name));
    co_await folder->DeleteAsync(plat::storage::StorageDeleteOption::PermanentDelete);
    co_return true;
}

plat::Task<bool> ExistsBody(Root root, std::string path) {
    const auto item = co_await root.folder->TryGetItemAsync(path);
    const bool exists = item != nullptr;
    Logger::LogPrivate(fmt::format("Item exists={0} Path={1}", exists, path));
    co_return exists;
}

plat::Task<std::vector<DiskIoOperations::FileWrapper>> ListBody(Root root, std::string folderPath) {
    const auto folder = co_await root.folder->GetFolderAsync(std::move(folderPath));
    const auto files = co_await folder->GetFilesAsync();
    std::vector<DiskIoOperations::FileWrapper> wrapped;
    wrapped.reserve(files.size());
    for (const auto& file : files) wrapped.push_back(std::make_shared<StorageItemWrapper>(file));
    co_return wrapped;
}

plat::Task<std::shared_ptr<FileOutputStream>> OpenBody(Root root, std::string filePath) {
    Logger::LogFunction();
    const auto file = co_await root.folder->CreateFileAsync(std::move(filePath), CreationCollisionOption::ReplaceExisting);
    auto stream = co_await file->OpenAsync(plat::storage::FileAccessMode::ReadWrite);
    co_return FileOutputStream::Create(std::move(stream), root.context);
}

plat::Task<std::uint64_t> GetTotalFolderSize(std::shared_ptr<plat::SyncContext> context,
                                             std::shared_ptr<StorageFolder> folder);

plat::Task<std::uint64_t> TotalSizeBody(std::shared_ptr<plat::SyncContext> context,
                                        std::shared_ptr<StorageFolder> folder) {
    Logger::LogFunction();
    std::uint64_t size = 0;
    const auto items = co_await folder->GetItemsAsync();
    for (const auto& item : items) {
        if (item->IsOfType(StorageItemTypes::File)) {
            const auto properties = co_await item->GetBasicPropertiesAsync();
            size += properties.Size;
        } else if (item->IsOfType(StorageItemTypes::Folder)) {
            size += co_await GetTotalFolderSize(context, std::static_pointer_cast<StorageFolder>(item));
        }
    }
    co_return size;
}

plat::Task<std::uint64_t> GetTotalFolderSize(std::shared_ptr<plat::SyncContext> context,
                                             std::shared_ptr<StorageFolder> folder) {
    auto body = [context, folder] { return TotalSizeBody(context, folder); };
    return Posted(context, FailureText::Full, std::move(body));
}

plat::Task<std::uint64_t> FoldersSizeBody(Root root, std::vector<std::string> folders) {
    std::uint64_t size = 0;
    if (folders.empty()) {
        Logger::LogPrivate("Calculating size of current folder=" + root.folder->Name());
        size = co_await GetTotalFolderSize(root.context, root.folder);
    }
    for (const auto& name : folders) {
        Logger::LogPrivate("Calculating size of " + name);
        const auto item = co_await root.folder->TryGetItemAsync(name);
        if (!item || !item->IsOfType(StorageItemTypes::Folder)) continue;
        const auto folderSize = co_await GetTotalFolderSize(root.context, std::static_pointer_cast<StorageFolder>(item));
        Logger::LogPrivate(fmt::format("Size of {0}={1:.2f} MB", name,
                                       static_cast<double>(folderSize / kBytesPerMegabyte)));
        size += folderSize;
    }
    Logger::Log(fmt::format("Size={0}", size));
    co_return size;
}

plat::Task<bool> DeleteAllBody(Root root) {
    bool success = true;
    const auto items = co_await root.folder->GetItemsAsync();
    for (const auto& item : items) {
        const bool deleted = co_await DiskUtils::SafeDeleteStorageItem(item);
        success = success && deleted;
    }
    co_return success;
}

std::shared_ptr<plat::SyncContext> RequireContext() {
    auto context = plat::SyncContext::Current();
    if (!context) throw plat::InvalidOperationException("The disk handle needs a thread with a SyncContext.");
    return context;
}

}  // namespace

DiskIoOperations::DiskIoOperations(std::shared_ptr<StorageFolder> folder) : root_{RequireContext(), std::move(folder)} {
    if (!root_.folder) throw plat::ArgumentNullException("folder");
}

std::shared_ptr<DiskIoOperations> DiskIoOperations::CreateDiskIoOperations(std::shared_ptr<StorageFolder> folder) {
    return std::make_shared<DiskIoOperations>(std::move(folder));
}

plat::Task<DiskIoOperations::FolderWrapper> DiskIoOperations::GetFolder(std::string path) {
    auto body = [root = root_, path = std::move(path)] { return GetFolderBody(root, path); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<DiskIoOperations::FileWrapper> DiskIoOperations::GetFile(std::string path) {
    auto body = [root = root_, path = std::move(path)] { return GetFileBody(root, path); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<bool> DiskIoOperations::LaunchFolder(std::string path) {
    auto body = [root = root_, path = std::move(path)] { return LaunchFolderBody(root, path); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<std::shared_ptr<WebObjects::Disk::ReadFromDiskResult>> DiskIoOperations::GetFileThumbnailWrapper(
    std::string path) {
    auto body = [root = root_, path = std::move(path)] { return ThumbnailBody(root, path); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<std::string> DiskIoOperations::Move(std::string srcFileName, std::string sourceDir,
                                               std::string targetDirPath, std::string targetFileName) {
    auto body = [root = root_, srcFileName = std::move(srcFileName), sourceDir = std::move(sourceDir),
                 targetDirPath = std::move(targetDirPath), targetFileName = std::move(targetFileName)] {
        return MoveBody(root, srcFileName, sourceDir, targetDirPath, targetFileName);
    };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<DiskIoOperations::FileWrapper> DiskIoOperations::MoveToTargetFolder(std::string srcFileName,
                                                                               std::string sourceDir,
                                                                               FolderWrapper targetFolder,
                                                                               std::string targetFileName) {
    auto body = [srcFileName = std::move(srcFileName), sourceDir = std::move(sourceDir),
                 targetFolder = std::move(targetFolder), targetFileName = std::move(targetFileName)] {
        return MoveToTargetBody(srcFileName, sourceDir, targetFolder, targetFileName);
    };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<bool> DiskIoOperations::Mkdir(std::string name) {
    auto body = [root = root_, name = std::move(name)] { return MkdirBody(root, name); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<bool> DiskIoOperations::Rmdir(std::string name) {
    auto body = [root = root_, name = std::move(name)] { return RmdirBody(root, name); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<bool> DiskIoOperations::Exists(std::string path) {
    auto body = [root = root_, path = std::move(path)] { return ExistsBody(root, path); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<std::vector<DiskIoOperations::FileWrapper>> DiskIoOperations::ListStorageFiles(std::string folderPath) {
    auto body = [root = root_, folderPath = std::move(folderPath)] { return ListBody(root, folderPath); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<std::shared_ptr<FileOutputStream>> DiskIoOperations::Open(std::string filePath) {
    auto body = [root = root_, filePath = std::move(filePath)] { return OpenBody(root, filePath); };
    return Posted(root_.context, FailureText::NoStack, std::move(body));
}

plat::Task<std::uint64_t> DiskIoOperations::GetFoldersSize(std::vector<std::string> folders) {
    Logger::LogFunction();
    auto body = [root = root_, folders = std::move(folders)] { return FoldersSizeBody(root, folders); };
    return Posted(root_.context, FailureText::Full, std::move(body));
}

plat::Task<bool> DiskIoOperations::DeleteAllFiles() {
    Logger::LogFunction();
    auto body = [root = root_] { return DeleteAllBody(root); };
    return Posted(root_.context, FailureText::Full, std::move(body));
}

std::shared_ptr<DiskIoOperations> DiskIoOperationsFactory::CreateDiskOperations(const std::string& folderName) const {
    auto folder = WebObjects::Disk::Utils::GetStorageFolderFromString(folderName);
    if (!folder) throw plat::ArgumentException("The application-data folder does not exist here.");
    return std::make_shared<DiskIoOperations>(std::move(folder));
}

}  // namespace LinkdeckPwa
