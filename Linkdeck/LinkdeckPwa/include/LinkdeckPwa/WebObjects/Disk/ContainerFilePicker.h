#pragma once

// The system's file-open and folder pickers for the page. Made on a thread with a SyncContext
// (the UI thread), where the pickers must be shown: both operations are posted there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::Disk {

class ContainerFilePicker {
public:
    // Throws InvalidOperationException on a thread without a SyncContext.
    ContainerFilePicker();

    // Thumbnail view, the extensions as filter entries in order, the start location as given
    // (a PickerLocationId, 0 to 9, else ArgumentException). Several files: what was picked,
    // empty when cancelled. One file: a one-entry list, whose wrapper holds no file when
    // cancelled.
    plat::Task<std::vector<std::shared_ptr<StorageItemWrapper>>> PickFiles(std::int32_t suggestedLocation,
                                                                           bool allowMultipleFiles,
                                                                           std::vector<std::string> allowedExtensions);
    // Null when cancelled.
    plat::Task<std::shared_ptr<StorageFolderWrapper>> PickFolder();

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
