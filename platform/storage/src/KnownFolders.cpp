/*
 * Finds where a known folder such as Music or Camera Roll lies for the current user and opens it.
 * PathOf takes the home and settings locations from CurrentLocations, looks up the library's key
 * with ReadUserDir, falls back to a default name under home, and adds a subfolder where one
 * applies. The async call then grants access to that path before asking for the folder. A
 * process-wide override under its own mutex can replace the environment's locations.
 */
#include "plat/storage/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage {

namespace {

namespace fs = std::filesystem;

struct LocationsOverride {
    std::mutex mutex;
    std::optional<KnownFolders::Locations> locations;
};

LocationsOverride& Override() {
    // Allocated once and never deleted, so it stays usable by code that runs during static
    // destruction.
    static auto& instance = *new LocationsOverride();
    return instance;
}

KnownFolders::Locations CurrentLocations() {
    {
        auto& state = Override();
        std::lock_guard lock(state.mutex);
        // Returns a copy made under the lock, so a later override cannot change it midway through
        // a lookup.
        if (state.locations) return *state.locations;
    }
    const char* home = std::getenv("HOME");
    // Refuses an unset, empty or relative HOME. This holds even when XDG_CONFIG_HOME is set,
    // because home is also needed for "$HOME/" values and default names.
    if (home == nullptr || home[0] != '/') throw InvalidOperationException("The home folder is not known.");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of .config under home.
    const fs::path configRoot = config != nullptr && config[0] == '/' ? fs::path(config) : fs::path(home) / ".config";
    return {configRoot / "user-dirs.dirs", fs::path(home)};
}

struct Library {
    const char* key;  // in user-dirs.dirs
    const char* defaultName;
};

// The camera roll, saved pictures and screenshots share the Pictures entry; SubfolderOf tells them
// apart afterwards. A value outside the cases reaches the throw below.
Library LibraryOf(KnownFolderId id) {
    switch (id) {
        case KnownFolderId::DocumentsLibrary:
            return {"XDG_DOCUMENTS_DIR", "Documents"};
        case KnownFolderId::MusicLibrary:
            return {"XDG_MUSIC_DIR", "Music"};
        case KnownFolderId::CameraRoll:
        case KnownFolderId::SavedPictures:
        case KnownFolderId::Screenshots:
        case KnownFolderId::PicturesLibrary:
            return {"XDG_PICTURES_DIR", "Pictures"};
        case KnownFolderId::VideosLibrary:
            return {"XDG_VIDEOS_DIR", "Videos"};
        case KnownFolderId::DownloadsFolder:
            return {"XDG_DOWNLOAD_DIR", "Downloads"};
    }
    throw NotSupportedException("The known folder is not supported here.");
}

const char* SubfolderOf(KnownFolderId id) {
    switch (id) {
        case KnownFolderId::CameraRoll:
            return "Camera Roll";
        case KnownFolderId::SavedPictures:
            return "Saved Pictures";
        case KnownFolderId::Screenshots:
            return "Screenshots";
        default:
            return nullptr;
    }
}

// The value of `key` in the file: "$HOME/rest" or an absolute path, in double quotes.
std::optional<fs::path> ReadUserDir(const KnownFolders::Locations& where, const std::string& key) {
    // A file that cannot be opened simply yields no lines, and the caller uses the default name.
    std::ifstream in(where.userDirsFile);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key + "=\"") || !line.ends_with('"')) continue;
        const auto value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.starts_with("$HOME/")) return where.home / value.substr(6);
        if (value.starts_with('/')) return fs::path(value);
    }
    return std::nullopt;
}

}  // namespace

fs::path KnownFolders::PathOf(KnownFolderId folderId) {
    const auto library = LibraryOf(folderId);
    const auto where = CurrentLocations();
    // With no usable entry, CameraRoll becomes Pictures/Camera Roll under home. Nothing here
    // checks that the folder exists.
    auto path = ReadUserDir(where, library.key).value_or(where.home / library.defaultName);
    if (const char* subfolder = SubfolderOf(folderId)) path /= subfolder;
    return path;
}

Task<std::shared_ptr<StorageFolder>> KnownFolders::GetFolderForUserAsync(std::shared_ptr<appmodel::User>,
                                                                         KnownFolderId folderId) {
    // Moves to the pool first, because PathOf reads a file and would otherwise hold up the calling
    // thread.
    co_await SwitchTo(ThreadPool::Default());
    const auto path = PathOf(folderId);
    StorageEnvironment::Current()->GrantKnownFolder(path);
    co_return co_await StorageFolder::GetFolderFromPathAsync(path.string());
}

// Returns the previous override so that a caller can put it back later; nullopt goes back to the
// environment's locations.
std::optional<KnownFolders::Locations> KnownFolders::SetLocationsOverride(std::optional<Locations> locations) {
    auto& state = Override();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.locations, std::move(locations));
}

}  // namespace plat::storage
