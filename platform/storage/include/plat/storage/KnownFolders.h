#pragma once

// The user's libraries: Documents, Music, Pictures, Videos and Downloads from the freedesktop
// "user-dirs.dirs" file ("$XDG_CONFIG_HOME/user-dirs.dirs", else "~/.config/user-dirs.dirs";
// a library it does not name is "$HOME/<Name>"), and the camera roll, saved pictures and
// screenshots as "Camera Roll", "Saved Pictures" and "Screenshots" under Pictures. A folder
// handed out is granted as a known-folder root (reachable, never deleted or renamed).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "plat/Task.h"
#include "plat/appmodel/User.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {

enum class KnownFolderId : std::int32_t {
    CameraRoll = 1,
    DocumentsLibrary = 2,
    MusicLibrary = 5,
    PicturesLibrary = 7,
    SavedPictures = 11,
    Screenshots = 12,
    VideosLibrary = 13,
    DownloadsFolder = 16,
};

class KnownFolders {
public:
    KnownFolders() = delete;

    // `user` may be null (the process's user; Linux knows no other). An id outside the list
    // above is NotSupportedException; a library folder that does not exist FileNotFoundException.
    [[nodiscard]] static Task<std::shared_ptr<StorageFolder>> GetFolderForUserAsync(
        std::shared_ptr<appmodel::User> user, KnownFolderId folderId);

    // The path a library resolves to, without opening it (NotSupportedException as above).
    [[nodiscard]] static std::filesystem::path PathOf(KnownFolderId folderId);

    // Tests: read the user-dirs file and home folder from here (none: the environment's).
    struct Locations {
        std::filesystem::path userDirsFile;
        std::filesystem::path home;
    };
    static std::optional<Locations> SetLocationsOverride(std::optional<Locations> locations);
};

}  // namespace plat::storage
