#pragma once

// The user's trash ("$XDG_DATA_HOME/Trash", else "~/.local/share/Trash"), as the freedesktop
// trash specification lays it out.

#include <filesystem>
#include <string>

namespace plat::storage::detail {

// Moves the entry into the trash: its ".trashinfo" is written first (O_EXCL), then the entry
// is renamed into "files/". Returns false, having changed nothing, when the trash is on
// another file system.
[[nodiscard]] bool MoveToTrash(int dirfd, const std::string& name, const std::filesystem::path& realPath);

// "Path=" form: every byte but unreserved characters and "/" percent-encoded.
[[nodiscard]] std::string EscapeTrashPath(const std::string& path);

}  // namespace plat::storage::detail
