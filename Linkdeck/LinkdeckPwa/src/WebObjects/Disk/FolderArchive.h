#pragma once

// Writes a folder's tree as a ZIP archive. Blocking: callers run it on the thread pool.

#include <filesystem>

namespace LinkdeckPwa::WebObjects::Disk {

// Every regular file beneath the folder `folderFd` (any descriptor of it, O_PATH included)
// becomes a deflated entry named by its relative path with "/" between parts (UTF-8 flagged);
// a subfolder that contributes nothing else becomes a directory entry; the folder itself is
// no entry. Links are never followed and nothing but files and folders is taken. The archive
// is written beside `archive` under a temporary name and renamed over it when complete, so a
// failure leaves no partial archive. With no entries the result is the empty archive (one
// end-of-central-directory record). Throws IOException (never naming a path) on failure.
void WriteFolderArchive(int folderFd, const std::filesystem::path& archive);

}  // namespace LinkdeckPwa::WebObjects::Disk
