#pragma once

// Opening a URI with the system's default handler, and the app's restart request. Components
// reach the process's instances through `Launcher::Current()` and `CoreApplication::Current()`,
// which tests replace.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <plat/Task.h>

namespace plat::appmodel {

// True for an absolute URI: an RFC 3986 scheme (a letter, then letters, digits, "+", "-" or
// "."), ":", no white space or control character anywhere, and a host for http and https.
[[nodiscard]] bool IsAbsoluteUri(std::string_view text);

// True for the schemes a launch may hand to the desktop (http, https, mailto, any case). Local
// schemes (file:, custom handlers) would start programs on this machine, so they are refused.
[[nodiscard]] bool IsLaunchableUri(std::string_view uri);

// True for content a launch must never start: a ".desktop" entry, a script or program by its
// extension (any case), or a file whose first bytes are an ELF header or "#!". A file that
// cannot be read counts as executable, so a launch of it starts nothing.
[[nodiscard]] bool IsExecutableContent(const std::filesystem::path& path);

// How a file is opened. Linux has no application chooser: the file opens with its default
// application either way.
struct LauncherOptions {
    bool DisplayApplicationPicker = false;
};

// How a folder is opened. Linux's file browsers take no selection: the folder opens plainly.
struct FolderLauncherOptions {
    std::vector<std::string> ItemsToSelect;  // absolute paths of items in the folder
};

class ILauncher {
public:
    ILauncher() = default;
    ILauncher(const ILauncher&) = delete;
    ILauncher& operator=(const ILauncher&) = delete;
    virtual ~ILauncher() = default;

    // Whether the default handler took the URI.
    [[nodiscard]] virtual Task<bool> LaunchUriAsync(const std::string& uri) = 0;
    // Whether an application took the file or folder at `path` (absolute, as the storage
    // layer resolved it). Executable content and a path of the wrong kind answer false and
    // start nothing.
    [[nodiscard]] virtual Task<bool> LaunchFileAsync(const std::string& path, LauncherOptions options) = 0;
    [[nodiscard]] virtual Task<bool> LaunchFolderAsync(const std::string& path,
                                                       FolderLauncherOptions options) = 0;
};

// Starts `xdg-open` (found on PATH) with the URI or path as its one argument: no shell, the
// child reaped on the thread pool, the answer whether it exited with 0. A URI that is not
// absolute or not launchable, and a file with executable content, answer false and start
// nothing.
class LinuxLauncher final : public ILauncher {
public:
    [[nodiscard]] Task<bool> LaunchUriAsync(const std::string& uri) override;
    [[nodiscard]] Task<bool> LaunchFileAsync(const std::string& path, LauncherOptions options) override;
    [[nodiscard]] Task<bool> LaunchFolderAsync(const std::string& path, FolderLauncherOptions options) override;
};

// One launch of a file or folder as the in-memory launcher saw it.
struct LaunchRecord {
    enum class Kind { File, Folder };
    Kind kind;
    std::string path;
    LauncherOptions fileOptions;
    FolderLauncherOptions folderOptions;
};

// Records every URI, file and folder it is asked to open (without judging them); answers true
// unless told otherwise. Thread-safe.
class InMemoryLauncher final : public ILauncher {
public:
    [[nodiscard]] Task<bool> LaunchUriAsync(const std::string& uri) override;
    [[nodiscard]] Task<bool> LaunchFileAsync(const std::string& path, LauncherOptions options) override;
    [[nodiscard]] Task<bool> LaunchFolderAsync(const std::string& path, FolderLauncherOptions options) override;

    void SetAnswer(bool answer);
    // The next launch fails with PlatformException `hresult`.
    void FailNext(std::int32_t hresult);
    [[nodiscard]] std::vector<std::string> Launched() const;
    [[nodiscard]] std::vector<LaunchRecord> LaunchedItems() const;

private:
    // Under the lock: the scripted answer, or the armed failure.
    Task<bool> AnswerLocked();

    mutable std::mutex mutex_;
    bool answer_ = true;
    std::int32_t failNext_ = 0;
    std::vector<std::string> launched_;
    std::vector<LaunchRecord> launchedItems_;
};

class Launcher {
public:
    Launcher() = delete;
    // The process's launcher; a LinuxLauncher until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<ILauncher> Current();
    // Installs `launcher` (null: a fresh LinuxLauncher) and returns the one it replaced.
    static std::shared_ptr<ILauncher> SetCurrent(std::shared_ptr<ILauncher> launcher);
};

// Why a restart request did not end the process.
enum class AppRestartFailureReason : std::int32_t {
    RestartPending = 0,
    NotInForeground = 1,
    InvalidUser = 2,
    Other = 3,
};

class IAppRestarter {
public:
    IAppRestarter() = default;
    IAppRestarter(const IAppRestarter&) = delete;
    IAppRestarter& operator=(const IAppRestarter&) = delete;
    virtual ~IAppRestarter() = default;

    // A restart that succeeds ends the process, so the answer is only ever a failure reason.
    [[nodiscard]] virtual Task<AppRestartFailureReason> RequestRestartAsync(const std::string& args) = 0;
};

// Linux has no restart broker: every request answers Other.
class LinuxAppRestarter final : public IAppRestarter {
public:
    [[nodiscard]] Task<AppRestartFailureReason> RequestRestartAsync(const std::string& args) override;
};

// Answers the reason a test chose (Other unless told), recording the arguments. Thread-safe.
class InMemoryAppRestarter final : public IAppRestarter {
public:
    [[nodiscard]] Task<AppRestartFailureReason> RequestRestartAsync(const std::string& args) override;
    void SetAnswer(AppRestartFailureReason answer);
    [[nodiscard]] std::vector<std::string> Requests() const;

private:
    mutable std::mutex mutex_;
    AppRestartFailureReason answer_ = AppRestartFailureReason::Other;
    std::vector<std::string> requests_;
};

class CoreApplication {
public:
    CoreApplication() = delete;
    // The process's restarter; a LinuxAppRestarter until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<IAppRestarter> Current();
    static std::shared_ptr<IAppRestarter> SetCurrent(std::shared_ptr<IAppRestarter> restarter);
};

// Installs an instance for a scope (tests): a launcher or a restarter.
template <typename Slot, typename Interface>
class ScopedInstance {
public:
    explicit ScopedInstance(std::shared_ptr<Interface> instance)
        : previous_(Slot::SetCurrent(std::move(instance))) {}
    ~ScopedInstance() { Slot::SetCurrent(std::move(previous_)); }
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;

private:
    std::shared_ptr<Interface> previous_;
};
using ScopedLauncher = ScopedInstance<Launcher, ILauncher>;
using ScopedAppRestarter = ScopedInstance<CoreApplication, IAppRestarter>;

}  // namespace plat::appmodel
