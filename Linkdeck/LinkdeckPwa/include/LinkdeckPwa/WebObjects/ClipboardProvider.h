#pragma once

// What the user copied on the PC, for the page to paste: an image (always handed over as a
// JPEG file's bytes at the bitmap's own size) or files. Made on the UI thread; the clipboard
// is read there, the image converted on the thread pool. Failures fail the operation.

#include <memory>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects {

class ClipboardProvider {
public:
    // On the UI thread (else InvalidOperationException).
    ClipboardProvider();

    // Null when the clipboard holds no bitmap.
    plat::Task<std::shared_ptr<Disk::ReadFromDiskResult>> GetClipboardImage();
    // The files on the clipboard, in its order; folders are left out.
    plat::Task<std::vector<std::shared_ptr<Disk::StorageItemWrapper>>> GetClipboardFiles();

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa::WebObjects
