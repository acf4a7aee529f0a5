#include "LinkdeckPwa/DiskUtils.h"

#include <fmt/format.h>

#include <filesystem>


#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DeclaredBytes.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/Launcher.h"
#include "plat/media/MediaPlayback.h"

namespace LinkdeckPwa {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::storage::ThumbnailMode;
using WebObjects::Disk::ReadFromDiskResult;

namespace {

const char* ModeName(ThumbnailMode mode) {
    switch (mode) {
        case ThumbnailMode::PicturesView:
            return "PicturesView";
        case ThumbnailMode::VideosView:
            return "VideosView";
        case ThumbnailMode::MusicView:
            return "MusicView";
        case ThumbnailMode::DocumentsView:
            return "DocumentsView";
        case ThumbnailMode::ListView:
            return "ListView";
        case ThumbnailMode::SingleItem:
            return "SingleItem";
    }
    return "Unknown";
}

std::string NoStack(const std::exception_ptr& failure) { return "ex=" + ExceptionUtils::ToStringNoStack(failure); }

std::shared_ptr<plat::SyncContext> RequireContext() {
    auto context = plat::SyncContext::Current();
    if (!context) throw plat::InvalidOperationException("The disk utilities need a thread with a SyncContext.");
    return context;
}

plat::Task<DiskUtils::ReadResult> Attempt(std::shared_ptr<plat::storage::StorageFile> file,
                                          std::optional<std::uint32_t> edge, ThumbnailMode mode,
                                          bool preventException) {
    if (!file) throw plat::NullReferenceException();
    const auto properties = co_await file->GetBasicPropertiesAsync();
    Logger::LogPrivate(fmt::format("Props: fileName={0} mode={1} original size={2} ", file->Name(), ModeName(mode),
                                   properties.Size) +
                       fmt::format("requestedLongestEdge={0} preventException={1}",
                                   edge ? std::to_string(*edge) : std::string(), preventException));
    std::shared_ptr<plat::storage::StorageItemThumbnail> thumbnail;
    if (edge) {
        thumbnail = co_await file->GetScaledImageAsThumbnailAsync(mode, *edge,
                                                                  plat::storage::ThumbnailOptions::UseCurrentScale);
    } else {
        thumbnail = co_await file->GetScaledImageAsThumbnailAsync(mode);
    }
    if (!thumbnail) {
        Logger::Log("Failed to create thumbnail.");
        co_return nullptr;
    }
    const bool isIcon = thumbnail->Type() == plat::storage::ThumbnailType::Icon;
    Logger::LogPrivate(fmt::format("Created thumbnail. Props: fileName={0} Thumb size={1} width={2} height={3} isIcon={4}",
                                   file->Name(), thumbnail->Size(), thumbnail->OriginalWidth(),
                                   thumbnail->OriginalHeight(), isIcon));
    auto bytes = co_await ReadDeclaredBytes(*thumbnail);
    Logger::Log("Finished writing thumb into pwa buffer");
    const auto size = static_cast<std::uint32_t>(bytes.size());
    co_return std::make_shared<ReadFromDiskResult>(size, std::move(bytes), isIcon);
}

plat::Task<bool> LaunchFileBody(std::shared_ptr<plat::SyncContext> context, DiskUtils::FileWrapper file,
                                plat::appmodel::LauncherOptions options) {
    co_await plat::SwitchTo(std::move(context));
    if (!file || !file->StorageFile()) throw plat::ArgumentNullException("The file is null.");
    co_return co_await plat::appmodel::Launcher::Current()->LaunchFileAsync(file->Path(), options);
}

plat::Task<bool> OpenContainingFolderBody(std::shared_ptr<plat::SyncContext> context, DiskUtils::FileWrapper file) {
    co_await plat::SwitchTo(std::move(context));
    if (!file || !file->StorageFile()) throw plat::ArgumentNullException("The file is null.");
    const auto path = file->Path();
    const auto folder = co_await plat::storage::StorageFolder::GetFolderFromPathAsync(
        std::filesystem::path(path).parent_path().string());
    plat::appmodel::FolderLauncherOptions options;
    options.ItemsToSelect.push_back(path);
    co_return co_await plat::appmodel::Launcher::Current()->LaunchFolderAsync(folder->Path(), std::move(options));
}

plat::Task<bool> LaunchFolderBody(std::shared_ptr<plat::SyncContext> context,
                                  std::shared_ptr<WebObjects::Disk::StorageFolderWrapper> folder) {
    co_await plat::SwitchTo(std::move(context));
    if (!folder || !folder->Folder()) throw plat::ArgumentNullException("The folder is null.");
    co_return co_await plat::appmodel::Launcher::Current()->LaunchFolderAsync(folder->Path(), {});
}

}  // namespace

DiskUtils::DiskUtils() : syncContext_(RequireContext()) {}

plat::Task<bool> DiskUtils::LaunchFile(FileWrapper file) { return LaunchFileBody(syncContext_, std::move(file), {}); }

plat::Task<bool> DiskUtils::LaunchFileWithOptions(FileWrapper file) {
    plat::appmodel::LauncherOptions options;
    options.DisplayApplicationPicker = true;
    return LaunchFileBody(syncContext_, std::move(file), options);
}

plat::Task<bool> DiskUtils::OpenContainingFolder(FileWrapper file) {
    return OpenContainingFolderBody(syncContext_, std::move(file));
}

plat::Task<bool> DiskUtils::LaunchFolder(std::shared_ptr<WebObjects::Disk::StorageFolderWrapper> folder) {
    return LaunchFolderBody(syncContext_, std::move(folder));
}

plat::Task<DiskUtils::ReadResult> DiskUtils::GetStorageFileThumbnailWrapper(FileWrapper file) {
    Logger::LogFunction();
    return PostedThumbnail(syncContext_, std::move(file), std::nullopt);
}

plat::Task<DiskUtils::ReadResult> DiskUtils::GetStorageFileThumbnailWithLength(FileWrapper file,
                                                                               std::uint32_t requestedEdgeLength) {
    Logger::LogFunction();
    return PostedThumbnail(syncContext_, std::move(file), requestedEdgeLength);
}

plat::Task<DiskUtils::ReadResult> DiskUtils::PostedThumbnail(std::shared_ptr<plat::SyncContext> context,
                                                             FileWrapper file,
                                                             std::optional<std::uint32_t> requestedEdgeLength) {
    co_await plat::SwitchTo(std::move(context));
    std::exception_ptr failure;
    try {
        if (!file) throw plat::ArgumentNullException("The file is null.");
        co_return co_await InternalGetStorageFileThumbnailWrapper(file->StorageFile(), requestedEdgeLength);
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(NoStack(failure));
    std::rethrow_exception(failure);
}

plat::Task<DiskUtils::ReadResult> DiskUtils::InternalGetStorageFileThumbnailWrapper(
    std::shared_ptr<plat::storage::StorageFile> file, std::optional<std::uint32_t> requestedEdgeLength) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    Logger::LogFunction();
    std::exception_ptr failure;
    try {
        auto first = co_await InternalGetStorageFileThumbnail(file, requestedEdgeLength, ThumbnailMode::PicturesView,
                                                              true);
        if (first) co_return first;
        Logger::Log(level_enum::warn, "Failed to create thumb in PicturesView mode. Using fallback mode");
        auto second = co_await InternalGetStorageFileThumbnail(file, requestedEdgeLength, ThumbnailMode::SingleItem,
                                                               false);
        if (!second) Logger::Log(level_enum::warn, "Failed to create thumb in SingleItem mode. Returning null");
        co_return second;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, NoStack(failure));
    std::rethrow_exception(failure);
}

plat::Task<DiskUtils::ReadResult> DiskUtils::InternalGetStorageFileThumbnail(
    std::shared_ptr<plat::storage::StorageFile> file, std::optional<std::uint32_t> requestedEdgeLength,
    ThumbnailMode mode, bool preventException) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    Logger::LogFunction();
    std::exception_ptr failure;
    try {
        co_return co_await Attempt(std::move(file), requestedEdgeLength, mode, preventException);
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(NoStack(failure));
    if (!preventException) std::rethrow_exception(failure);
    co_return nullptr;
}

plat::Task<bool> DiskUtils::SafeDeleteStorageItem(std::shared_ptr<plat::storage::IStorageItem> item) {
    Logger::LogFunction();
    std::exception_ptr failure;
    try {
        if (!item) throw plat::ArgumentNullException("The item is null.");
        co_await item->DeleteAsync();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(fmt::format("Failed to delete file: ex={0}", ExceptionUtils::FullText(failure)));
    co_return false;
}

std::shared_ptr<WebObjects::Disk::VideoMediaStream> DiskUtils::FetchIMediaSource(FileWrapper src) {
    if (!src) throw plat::ArgumentNullException("The file is null.");
    Logger::LogPrivate("Creating media source for " + src->Name());
    const auto source = plat::media::MediaSource::CreateFromStorageFile(src->StorageFile());
    const auto item = std::make_shared<plat::media::MediaPlaybackItem>(source);
    const auto playlist = std::make_shared<plat::media::MediaPlaybackList>();
    playlist->AddItem(item);
    Logger::Log("Returning MediaStreamSource");
    return WebObjects::Disk::VideoMediaStream::CreateVideoMediaStream(playlist);
}

}  // namespace LinkdeckPwa
