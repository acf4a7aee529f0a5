#pragma once

#include <filesystem>

#include "plat/PosixFile.h"

namespace plat::appmodel::detail {

// Makes `folder` with mode 0700 when missing; true when it then is a real directory of the
// calling user that nobody else may enter.
[[nodiscard]] bool EnsurePrivateFolder(const std::filesystem::path& folder);

// Opens (creating, mode 0600, never through a symlink) the lock file at `path`; invalid when
// it cannot be opened.
[[nodiscard]] UniqueFd OpenLockFile(const std::filesystem::path& path);

}  // namespace plat::appmodel::detail
