/*
 * Works out the app's data root afresh on each call and places the cache and state folders beneath
 * it. An override wins and is returned as it stands, with no app folder added; next comes
 * XDG_DATA_HOME, then the home folder. With XDG_DATA_HOME=/data the cache folder is
 * /data/linkdeck/LocalCache. Nothing here creates a folder.
 */
#include "plat/appmodel/AppDataPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "plat/Exception.h"

namespace plat::appmodel {
namespace {

constexpr const char* kAppFolder = "linkdeck";
constexpr const char* kLocalCacheFolder = "LocalCache";
constexpr const char* kLocalFolder = "LocalState";

struct Override {
    std::mutex mutex;
    std::optional<std::filesystem::path> root;
};

// Never destroyed: paths may be asked for while the process winds down.
Override& TheOverride() {
    static auto& value = *new Override();
    return value;
}

std::optional<std::filesystem::path> HomeFolder() {
    // An empty or relative HOME is passed over in favour of the user database.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        // The path copies the text, because pw_dir points into the local buffer.
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path AppDataPaths::Root() {
    {
        auto& override_ = TheOverride();
        std::lock_guard lock(override_.mutex);
        if (override_.root) {
            return *override_.root;
        }
    }
    // The base directory specification ignores a relative XDG_DATA_HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / kAppFolder;
    }
    if (auto home = HomeFolder()) {
        return *home / ".local" / "share" / kAppFolder;
    }
    throw InvalidOperationException("Neither XDG_DATA_HOME nor a home folder is set.");
}

std::filesystem::path AppDataPaths::LocalCacheFolder() { return Root() / kLocalCacheFolder; }

std::filesystem::path AppDataPaths::LocalFolder() { return Root() / kLocalFolder; }

std::optional<std::filesystem::path> AppDataPaths::SetRootOverride(
    std::optional<std::filesystem::path> root) {
    auto& override_ = TheOverride();
    std::lock_guard lock(override_.mutex);
    // Handing back the previous override lets the caller restore it later.
    return std::exchange(override_.root, std::move(root));
}

}  // namespace plat::appmodel
