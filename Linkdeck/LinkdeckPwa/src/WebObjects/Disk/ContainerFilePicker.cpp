#include "LinkdeckPwa/WebObjects/Disk/ContainerFilePicker.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "UiContext.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/storage/Pickers.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::UiCommon::Logger;
using plat::storage::PickerLocationId;

namespace {

constexpr const char* kAnyFileType = "*";

plat::Task<std::vector<std::shared_ptr<StorageItemWrapper>>> PickFilesBody(std::shared_ptr<plat::SyncContext> context,
                                                                           std::int32_t suggestedLocation,
                                                                           bool allowMultipleFiles,
                                                                           std::vector<std::string> allowedExtensions) {
    co_await plat::SwitchTo(std::move(context));
    if (suggestedLocation < 0 || suggestedLocation > static_cast<std::int32_t>(PickerLocationId::Unspecified)) {
        throw plat::ArgumentException("The value is outside its enumeration.");
    }
    plat::storage::FileOpenPicker picker;
    picker.ViewMode = plat::storage::PickerViewMode::Thumbnail;
    picker.FileTypeFilter = std::move(allowedExtensions);
    picker.SuggestedStartLocation = static_cast<PickerLocationId>(suggestedLocation);
    std::vector<std::shared_ptr<plat::storage::StorageFile>> files;
    if (allowMultipleFiles) {
        files = co_await picker.PickMultipleFilesAsync();
    } else {
        files.push_back(co_await picker.PickSingleFileAsync());
    }
    Logger::Log("Number of files picked=" + std::to_string(files.size()));
    std::vector<std::shared_ptr<StorageItemWrapper>> wrapped;
    for (auto& file : files) wrapped.push_back(std::make_shared<StorageItemWrapper>(std::move(file)));
    co_return wrapped;
}

plat::Task<std::shared_ptr<StorageFolderWrapper>> PickFolderBody(std::shared_ptr<plat::SyncContext> context) {
    co_await plat::SwitchTo(std::move(context));
    plat::storage::FolderPicker picker;
    picker.FileTypeFilter.push_back(kAnyFileType);
    auto folder = co_await picker.PickSingleFolderAsync();
    if (!folder) co_return nullptr;
    co_return std::make_shared<StorageFolderWrapper>(std::move(folder));
}

}  // namespace

ContainerFilePicker::ContainerFilePicker() : syncContext_(RequireSyncContext()) {}

plat::Task<std::vector<std::shared_ptr<StorageItemWrapper>>> ContainerFilePicker::PickFiles(
    std::int32_t suggestedLocation, bool allowMultipleFiles, std::vector<std::string> allowedExtensions) {
    return PickFilesBody(syncContext_, suggestedLocation, allowMultipleFiles, std::move(allowedExtensions));
}

plat::Task<std::shared_ptr<StorageFolderWrapper>> ContainerFilePicker::PickFolder() {
    return PickFolderBody(syncContext_);
}

}  // namespace LinkdeckPwa::WebObjects::Disk
