#pragma once

// Where a folder really is, for decisions that must not be fooled by links or by the path text
// the folder was opened through.

#include <algorithm>
#include <filesystem>
#include <string>

#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa::WebObjects::Disk {

// The real path of the folder the descriptor holds now.
inline std::filesystem::path RealPathOf(const plat::storage::StorageFolder& folder) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder.Fd()));
}

// Whether `path` lies below `root` (not `root` itself), part by part.
inline bool IsStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end() && pathAt != path.end();
}

}  // namespace LinkdeckPwa::WebObjects::Disk
