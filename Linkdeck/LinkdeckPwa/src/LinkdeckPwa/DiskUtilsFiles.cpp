// The file and folder operations of the disk utilities.

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../WebObjects/Disk/FolderPaths.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/Utf8.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/User.h"
#include "plat/datatransfer/Clipboard.h"
#include "plat/storage/KnownFolders.h"
#include "plat/storage/Pickers.h"

namespace LinkdeckPwa {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::storage::ApplicationDataFolders;
using plat::storage::CreationCollisionOption;
using plat::storage::NameCollisionOption;
using plat::storage::StorageFile;
using plat::storage::StorageFolder;
using WebObjects::Disk::StorageFolderWrapper;
using WebObjects::Disk::StorageItemWrapper;

namespace {

constexpr const char* kFreeSpaceProperty = "System.FreeSpace";
// The platform's KnownFolderId runs from 0 (AppCaptures) to 16 (DownloadsFolder).
constexpr std::int32_t kLastKnownFolderId = 16;

std::shared_ptr<StorageFile> FileOf(const DiskUtils::FileWrapper& wrapper) {
    if (!wrapper || !wrapper->StorageFile()) throw plat::ArgumentNullException("The file is null.");
    return wrapper->StorageFile();
}

std::shared_ptr<StorageFolder> FolderOf(const DiskUtils::FolderWrapper& wrapper) {
    if (!wrapper || !wrapper->Folder()) throw plat::ArgumentNullException("The folder is null.");
    return wrapper->Folder();
}

template <typename Option>
Option EnumFromScript(std::int32_t value, Option last) {
    if (value < 0 || value > static_cast<std::int32_t>(last)) {
        throw plat::ArgumentException("The value is outside its enumeration.");
    }
    return static_cast<Option>(value);
}

// Runs `body` after moving to `context`; the body starts there.
template <typename Body>
auto On(std::shared_ptr<plat::SyncContext> context, Body body) -> decltype(body()) {
    co_await plat::SwitchTo(std::move(context));
    co_return co_await body();
}

std::shared_ptr<plat::SyncContext> Pool() { return plat::ThreadPool::Default(); }

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Units of `width` bytes (2 or 4) in the given byte order, to UTF-8; a lone surrogate, a value
// out of range or a trailing partial unit becomes U+FFFD.
std::string FromWideUnits(std::string_view bytes, std::size_t width, bool bigEndian) {
    auto unit = [&](std::size_t at) {
        char32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    std::string out;
    std::size_t at = 0;
    for (; at + width <= bytes.size(); at += width) {
        char32_t c = unit(at);
        if (width == 2 && c >= 0xD800 && c <= 0xDBFF && at + 2 * width <= bytes.size()) {
            const char32_t low = unit(at + width);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += width;
            }
        }
        AppendUtf8(out, IsValidScalar(c) ? c : plat::utf8::kReplacementCharacter);
    }
    if (at < bytes.size()) AppendUtf8(out, plat::utf8::kReplacementCharacter);
    return out;
}

std::string DecodeText(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xFE\x00\x00"sv)) return FromWideUnits(bytes.substr(4), 4, false);
    if (bytes.starts_with("\x00\x00\xFE\xFF"sv)) return FromWideUnits(bytes.substr(4), 4, true);
    if (bytes.starts_with("\xFF\xFE"sv)) return FromWideUnits(bytes.substr(2), 2, false);
    if (bytes.starts_with("\xFE\xFF"sv)) return FromWideUnits(bytes.substr(2), 2, true);
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) AppendUtf8(out, plat::utf8::NextCodePoint(bytes, at));
    return out;
}

// Only what the app may open directly: its own folders and its package.
std::string ReadAppText(const std::string& path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    if (error) throw plat::FileNotFoundException("The file does not exist.");
    auto roots = ApplicationDataFolders::Roots();
    roots.push_back(plat::appmodel::PackagedFiles::Root());
    const bool allowed = std::any_of(roots.begin(), roots.end(), [&](const std::filesystem::path& root) {
        std::error_code ignored;
        const auto realRoot = std::filesystem::weakly_canonical(root, ignored);
        return WebObjects::Disk::IsStrictlyInside(real, realRoot);
    });
    if (!allowed) throw plat::UnauthorizedAccessException("Access to the path is denied.");
    std::ifstream in(real, std::ios::binary);
    if (!in) throw plat::IOException("The file cannot be read.");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeText(bytes);
}

plat::Task<bool> CopyEach(std::vector<DiskUtils::FileWrapper> files, std::shared_ptr<StorageFolder> folder) {
    for (const auto& wrapper : files) {
        const auto file = FileOf(wrapper);
        (void)co_await file->CopyAsync(folder, file->Name(), NameCollisionOption::GenerateUniqueName);
    }
    co_return true;
}

// The folder `dst` lives in, reached the way the storage layer allows.
plat::Task<std::shared_ptr<StorageFolder>> ParentOf(std::shared_ptr<StorageFile> file) {
    co_return co_await StorageFolder::GetFolderFromPathAsync(std::filesystem::path(file->Path()).parent_path().string());
}

plat::Task<bool> ReplaceBody(DiskUtils::FileWrapper src, DiskUtils::FileWrapper dst, bool move) {
    const auto source = FileOf(src);
    const auto target = FileOf(dst);
    Logger::LogPrivate("src=" + source->Path() + " dst=" + target->Path());
    if (!move) {
        co_await source->CopyAndReplaceAsync(target);
        co_return true;
    }
    auto folder = co_await ParentOf(target);
    co_await source->MoveAsync(std::move(folder), target->Name(), NameCollisionOption::ReplaceExisting);
    co_return true;
}

plat::storage::FileSavePicker SavePicker(std::string suggestedFileName, std::string fileTypeDescription,
                                         std::vector<std::string> suggestedExtention) {
    plat::storage::FileSavePicker picker;
    picker.FileTypeChoices.emplace_back(std::move(fileTypeDescription), std::move(suggestedExtention));
    picker.SuggestedFileName = std::move(suggestedFileName);
    return picker;
}

void LogError(const std::exception_ptr& failure) {
    Logger::Log(level_enum::err, fmt::format("ex={0}", ExceptionUtils::FullText(failure)));
}

}  // namespace

plat::Task<std::string> DiskUtils::GetFileContent(std::string path) {
    auto read = [path = std::move(path)] { return plat::Run([path] { return ReadAppText(path); }); };
    return On(syncContext_, std::move(read));
}

plat::Task<DiskUtils::FileWrapper> DiskUtils::GetStorageFile(std::string path) {
    Logger::LogFunction();
    auto body = [path = std::move(path)]() -> plat::Task<FileWrapper> {
        Logger::LogPrivate("Trying to fetch path " + path);
        std::exception_ptr failure;
        try {
            auto file = co_await StorageFile::GetFileFromPathAsync(path);
            co_return std::make_shared<StorageItemWrapper>(std::move(file));
        } catch (...) {
            failure = std::current_exception();
        }
        Logger::Log("ex=" + ExceptionUtils::ToStringNoStack(failure));
        std::rethrow_exception(failure);
    };
    return On(syncContext_, std::move(body));
}

plat::Task<DiskUtils::FolderWrapper> DiskUtils::GetStorageFolder(std::string path) {
    Logger::LogFunction();
    auto folder = co_await StorageFolder::GetFolderFromPathAsync(std::move(path));
    Logger::LogPrivate(folder->Path());
    co_return std::make_shared<StorageFolderWrapper>(std::move(folder));
}

plat::Task<bool> DiskUtils::StorageFileExists(FileWrapper file) {
    auto body = [file = std::move(file)]() -> plat::Task<bool> {
        try {
            const auto stream = co_await FileOf(file)->OpenReadAsync();
            stream->Dispose();
        } catch (const plat::FileNotFoundException&) {
            co_return false;
        }
        co_return true;
    };
    return On(syncContext_, std::move(body));
}

plat::Task<bool> DiskUtils::DeleteStorageFile(FileWrapper file) {
    auto body = [file = std::move(file)]() -> plat::Task<bool> {
        co_await FileOf(file)->DeleteAsync();
        co_return true;
    };
    return On(syncContext_, std::move(body));
}

plat::Task<DiskUtils::FileWrapper> DiskUtils::CopyToFolder(FileWrapper file, FolderWrapper folder) {
    auto body = [file = std::move(file), folder = std::move(folder)]() -> plat::Task<FileWrapper> {
        const auto source = FileOf(file);
        auto copy = co_await source->CopyAsync(FolderOf(folder), source->Name(), NameCollisionOption::GenerateUniqueName);
        co_return std::make_shared<StorageItemWrapper>(std::move(copy));
    };
    return On(Pool(), std::move(body));
}

plat::Task<bool> DiskUtils::CopyAndReplaceAsync(FileWrapper src, FileWrapper dst) {
    auto body = [src = std::move(src), dst = std::move(dst)] { return ReplaceBody(src, dst, false); };
    return On(Pool(), std::move(body));
}

plat::Task<bool> DiskUtils::MoveAndReplaceAsync(FileWrapper src, FileWrapper dst) {
    auto body = [src = std::move(src), dst = std::move(dst)] { return ReplaceBody(src, dst, true); };
    return On(Pool(), std::move(body));
}

plat::Task<bool> DiskUtils::CopyFilesToFolder(std::vector<FileWrapper> files, FolderWrapper dst) {
    Logger::LogFunction();
    const auto folder = FolderOf(dst);
    Logger::LogPrivate("Copying files to " + folder->Path());
    auto body = [files = std::move(files), folder] { return CopyEach(files, folder); };
    return On(Pool(), std::move(body));
}

plat::Task<bool> DiskUtils::RenameStorageFile(FileWrapper itemWrapper, std::string desiredName,
                                              std::int32_t nameCollisionOption) {
    Logger::LogFunction();
    auto body = [itemWrapper = std::move(itemWrapper), desiredName = std::move(desiredName),
                 nameCollisionOption]() -> plat::Task<bool> {
        std::exception_ptr failure;
        try {
            const auto option = EnumFromScript(nameCollisionOption, NameCollisionOption::FailIfExists);
            co_await FileOf(itemWrapper)->RenameAsync(desiredName, option);
            co_return true;
        } catch (...) {
            failure = std::current_exception();
        }
        LogError(failure);
        std::rethrow_exception(failure);
    };
    return On(syncContext_, std::move(body));
}

plat::Task<DiskUtils::FolderWrapper> DiskUtils::CreateFolder(FolderWrapper parentDir, std::string newFolderName,
                                                             std::int32_t creationCollisionOption) {
    Logger::LogFunction();
    auto body = [parentDir = std::move(parentDir), newFolderName = std::move(newFolderName),
                 creationCollisionOption]() -> plat::Task<FolderWrapper> {
        std::exception_ptr failure;
        try {
            const auto option = EnumFromScript(creationCollisionOption, CreationCollisionOption::OpenIfExists);
            auto folder = co_await FolderOf(parentDir)->CreateFolderAsync(newFolderName, option);
            co_return std::make_shared<StorageFolderWrapper>(std::move(folder));
        } catch (...) {
            failure = std::current_exception();
        }
        LogError(failure);
        std::rethrow_exception(failure);
    };
    return On(syncContext_, std::move(body));
}

plat::Task<DiskUtils::FolderWrapper> DiskUtils::CopyStorageFolder(FolderWrapper srcWrapper,
                                                                  FolderWrapper targetParentWrapper) {
    Logger::LogFunction();
    const auto src = FolderOf(srcWrapper);
    const auto targetParent = FolderOf(targetParentWrapper);
    // Copying into the source itself (or its own place) would replace it before it is read,
    // or recurse without end.
    const auto source = WebObjects::Disk::RealPathOf(*src);
    const auto target = WebObjects::Disk::RealPathOf(*targetParent) / src->Name();
    if (target == source || WebObjects::Disk::IsStrictlyInside(target, source)) {
        throw plat::ArgumentException("A folder cannot be copied onto itself or into itself.");
    }
    co_return co_await CopyFolderInternal(src, targetParent);
}

plat::Task<DiskUtils::FolderWrapper> DiskUtils::CopyFolderInternal(std::shared_ptr<StorageFolder> src,
                                                                   std::shared_ptr<StorageFolder> targetParent) {
    auto target = co_await targetParent->CreateFolderAsync(src->Name(), CreationCollisionOption::ReplaceExisting);
    const auto files = co_await src->GetFilesAsync();
    for (const auto& file : files) {
        (void)co_await file->CopyAsync(target, file->Name(), NameCollisionOption::ReplaceExisting);
    }
    const auto folders = co_await src->GetFoldersAsync();
    for (const auto& folder : folders) {
        (void)co_await CopyFolderInternal(folder, target);
    }
    co_return std::make_shared<StorageFolderWrapper>(std::move(target));
}

plat::Task<DiskUtils::FolderWrapper> DiskUtils::GetKnownFolder(std::int32_t folderId) {
    Logger::Log(fmt::format("folderId= {0}", folderId));
    auto body = [folderId]() -> plat::Task<FolderWrapper> {
        std::exception_ptr failure;
        try {
            if (folderId < 0 || folderId > kLastKnownFolderId) {
                throw plat::ArgumentException("The value is outside its enumeration.");
            }
            const auto users = co_await plat::appmodel::User::FindAllAsync();
            const auto found = std::find_if(users.begin(), users.end(), [](const auto& user) {
                return user->AuthenticationStatus() == plat::appmodel::UserAuthenticationStatus::LocallyAuthenticated &&
                       user->Type() == plat::appmodel::UserType::LocalUser;
            });
            auto user = found == users.end() ? nullptr : *found;
            auto folder = co_await plat::storage::KnownFolders::GetFolderForUserAsync(
                std::move(user), static_cast<plat::storage::KnownFolderId>(folderId));
            co_return std::make_shared<StorageFolderWrapper>(std::move(folder));
        } catch (...) {
            failure = std::current_exception();
        }
        LogError(failure);
        std::rethrow_exception(failure);
    };
    return On(Pool(), std::move(body));
}

plat::Task<bool> DiskUtils::SaveToUserSelectedFolder(std::string path, std::string suggestedFileName,
                                                     std::string fileTypeDescription,
                                                     std::vector<std::string> suggestedExtention) {
    auto body = [path = std::move(path), picker = SavePicker(std::move(suggestedFileName), std::move(fileTypeDescription),
                                                             std::move(suggestedExtention))]() -> plat::Task<bool> {
        const auto chosen = co_await picker.PickSaveFileAsync();
        if (!chosen) co_return false;
        const auto source = co_await StorageFile::GetFileFromPathAsync(path);
        co_await source->CopyAndReplaceAsync(chosen);
        co_return true;
    };
    return On(syncContext_, std::move(body));
}

plat::Task<bool> DiskUtils::SaveMultipleFilesToUserSelectedFolder(std::vector<FileWrapper> files) {
    auto body = [files = std::move(files)]() -> plat::Task<bool> {
        plat::storage::FolderPicker picker;
        picker.FileTypeFilter.push_back("*");
        auto folder = co_await picker.PickSingleFolderAsync();
        if (!folder) co_return false;
        auto copies = [files, folder] { return CopyEach(files, folder); };
        co_return co_await On(Pool(), std::move(copies));
    };
    return On(syncContext_, std::move(body));
}

plat::Task<DiskUtils::FileWrapper> DiskUtils::SaveUnreadyFileToUserSelectedFolder(
    std::string suggestedFileName, std::string fileTypeDescription, std::vector<std::string> suggestedExtention) {
    auto body = [picker = SavePicker(std::move(suggestedFileName), std::move(fileTypeDescription),
                                     std::move(suggestedExtention))]() -> plat::Task<FileWrapper> {
        auto chosen = co_await picker.PickSaveFileAsync();
        if (!chosen) co_return nullptr;
        co_return std::make_shared<StorageItemWrapper>(std::move(chosen));
    };
    return On(syncContext_, std::move(body));
}

plat::Task<bool> DiskUtils::CopyImageFile(FileWrapper file) {
    auto body = [file = std::move(file)]() -> plat::Task<bool> {
        const auto storageFile = FileOf(file);
        auto package = std::make_shared<plat::datatransfer::DataPackage>();
        package->SetBitmap(plat::storage::RandomAccessStreamReference::CreateFromFile(storageFile));
        package->SetStorageItems({storageFile}, true);
        package->SetRequestedOperation(plat::datatransfer::DataPackageOperation::Copy);
        plat::datatransfer::Clipboard::SetContent(package);
        co_return true;
    };
    return On(syncContext_, std::move(body));
}

plat::Task<bool> DiskUtils::CopyStorageFiles(std::vector<FileWrapper> files) {
    auto body = [files = std::move(files)]() -> plat::Task<bool> {
        plat::datatransfer::StorageItemList items;
        for (const auto& file : files) items.push_back(FileOf(file));
        auto package = std::make_shared<plat::datatransfer::DataPackage>();
        package->SetStorageItems(std::move(items), true);
        package->SetRequestedOperation(plat::datatransfer::DataPackageOperation::Copy);
        plat::datatransfer::Clipboard::SetContent(package);
        co_return true;
    };
    return On(syncContext_, std::move(body));
}

plat::Task<std::uint64_t> DiskUtils::GetAvailableFreeSpace() {
    auto body = []() -> plat::Task<std::uint64_t> {
        std::vector<std::string> names{std::string(kFreeSpaceProperty)};
        const auto properties = co_await ApplicationDataFolders::LocalFolder()->RetrievePropertiesAsync(std::move(names));
        co_return std::get<std::uint64_t>(properties.at(kFreeSpaceProperty));
    };
    return On(syncContext_, std::move(body));
}

}  // namespace LinkdeckPwa
