#pragma once

// Where the app keeps its per-user data on Linux: "$XDG_DATA_HOME/linkdeck" when that variable
// holds an absolute path, else "~/.local/share/linkdeck". Tests point it elsewhere.

#include <filesystem>
#include <optional>

namespace plat::appmodel {

class AppDataPaths {
public:
    AppDataPaths() = delete;

    // The data root (not created here). Throws InvalidOperationException when neither
    // XDG_DATA_HOME nor a home folder is known. Safe from any thread.
    [[nodiscard]] static std::filesystem::path Root();

    // The app's local cache folder, "<root>/LocalCache" (not created here): data the app may
    // lose without harm to the user's settings. Throws as Root() does.
    [[nodiscard]] static std::filesystem::path LocalCacheFolder();

    // The app's local state folder, "<root>/LocalState" (not created here): the app's own
    // stores that must survive. Throws as Root() does.
    [[nodiscard]] static std::filesystem::path LocalFolder();

    // Replaces the root for the whole process (null: back to the environment's) and returns
    // the previous override.
    static std::optional<std::filesystem::path> SetRootOverride(
        std::optional<std::filesystem::path> root);
};

// Points the data root at `root` for a scope.
class ScopedAppDataRoot {
public:
    explicit ScopedAppDataRoot(std::filesystem::path root)
        : previous_(AppDataPaths::SetRootOverride(std::move(root))) {}
    ~ScopedAppDataRoot() { AppDataPaths::SetRootOverride(std::move(previous_)); }
    ScopedAppDataRoot(const ScopedAppDataRoot&) = delete;
    ScopedAppDataRoot& operator=(const ScopedAppDataRoot&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

}  // namespace plat::appmodel
