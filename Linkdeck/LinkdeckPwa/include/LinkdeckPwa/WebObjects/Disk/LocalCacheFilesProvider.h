#pragma once

// The files directly in the app's local cache folder, for the page. Starts on the caller's
// thread and resumes on its context after the listing.

#include <memory>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::Disk {

class LocalCacheFilesProvider {
public:
    // In the folder's listing order (by name); subfolders are not entered.
    plat::Task<std::vector<std::shared_ptr<StorageItemWrapper>>> GetLocalCacheFiles();
};

}  // namespace LinkdeckPwa::WebObjects::Disk
