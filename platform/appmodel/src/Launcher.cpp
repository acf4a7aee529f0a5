/*
 * Opens links, files and folders with xdg-open after checking them, and holds the launcher and
 * restarter in current use. LinuxLauncher tests its input, then SpawnOpener starts the child and a
 * background task reaps it; the result is true only when the opener exits with 0, and refused
 * input gives false without starting anything. The in-memory classes record requests under a mutex
 * and give a preset answer. Launcher and CoreApplication each swap an atomic slot, so Current and
 * SetCurrent can be called from different threads.
 */
#include "plat/appmodel/Launcher.h"

#include "ChildProcessAttributes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <utility>

#include <plat/AtomicSharedPtr.h>
#include <plat/Exception.h>
#include <plat/TaskCombinators.h>

extern char** environ;

namespace plat::appmodel {
namespace {

bool IsSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}
bool IsSpaceOrControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
}

std::string LowerScheme(std::string_view text) {
    const auto colon = text.find(':');
    std::string scheme(text.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// Cuts the text down to the host: //user@host:8080/a becomes user@host:8080, then host:8080, then
// host. For //:80 nothing is left, so there is no host.
bool HasHost(std::string_view afterScheme) {
    if (afterScheme.substr(0, 2) != "//") {
        return false;
    }
    auto authority = afterScheme.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    const auto port = authority.rfind(':');
    // A bracketed IPv6 address has colons of its own, so [::1] is left whole. A port after it may
    // stay, since only emptiness is tested.
    if (port != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        authority = authority.substr(0, port);
    }
    return !authority.empty();
}

// Waits for the child so it never lingers as a zombie; the answer is its exit status.
bool Reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // A child killed by a signal has no exit code and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Extensions of programs, scripts and installers that a desktop would run rather than show.
constexpr std::array kExecutableExtensions{
    ".desktop", ".sh", ".bash", ".zsh", ".csh", ".ksh", ".fish", ".py", ".pyc", ".pyw", ".pl",  ".rb",
    ".php",     ".jar", ".exe", ".com", ".bat", ".cmd", ".msi", ".ps1", ".vbs", ".vbe", ".js", ".jse",
    ".wsf",     ".wsh", ".scr", ".lnk", ".run", ".bin", ".appimage", ".elf", ".so", ".deb", ".rpm",
};

// Starts xdg-open with `argument`; the answer is whether it exited with 0.
Task<bool> SpawnOpener(std::string argument) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const detail::ChildProcessAttributes attributes;
    // posix_spawnp looks the program up in PATH. The argument travels as one argv entry, so no
    // shell splits it at spaces on the way to the opener.
    const int spawned = ::posix_spawnp(&child, program.c_str(), nullptr, attributes.Get(), argv, environ);
    if (spawned != 0) {
        return FromResult(false);
    }
    // waitpid blocks until the opener ends, so the wait runs in a task and not in the caller.
    return Run([child] { return Reap(child); });
}

AtomicSharedPtr<ILauncher>& LauncherSlot() {
    // Never destroyed, so the slot stays usable during static destruction.
    static auto& slot = *new AtomicSharedPtr<ILauncher>(std::make_shared<LinuxLauncher>());
    return slot;
}

AtomicSharedPtr<IAppRestarter>& RestarterSlot() {
    static auto& slot = *new AtomicSharedPtr<IAppRestarter>(std::make_shared<LinuxAppRestarter>());
    return slot;
}

}  // namespace

bool IsAbsoluteUri(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsSchemeStart(text.front())) {
        return false;
    }
    if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeChar)) {
        return false;
    }
    if (std::any_of(text.begin(), text.end(), IsSpaceOrControl)) {
        return false;
    }
    const auto scheme = LowerScheme(text);
    // Only these two schemes need a host: http:page is refused, while mailto:a passes.
    if (scheme == "http" || scheme == "https") {
        return HasHost(text.substr(colon + 1));
    }
    return true;
}

bool IsLaunchableUri(std::string_view uri) {
    if (!IsAbsoluteUri(uri)) {
        return false;
    }
    const auto scheme = LowerScheme(uri);
    // The list is closed: a file: link is a valid absolute URI, yet it is not launched.
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool IsExecutableContent(const std::filesystem::path& path) {
    // Only the last extension counts, and its case does not: Report.pdf.EXE gives .exe.
    const auto extension = Lower(path.extension().string());
    if (std::find(kExecutableExtensions.begin(), kExecutableExtensions.end(), extension) !=
        kExecutableExtensions.end()) {
        return true;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO. A file that cannot be opened or read
    // counts as executable, so LaunchFileAsync refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return true;
    }
    std::array<char, 4> head{};
    const auto got = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (got < 0) {
        return true;
    }
    const std::string_view start(head.data(), static_cast<std::size_t>(got));
    // The literal is in two pieces because E is a hex digit: in one piece, the escape would run on
    // into the letter.
    return start.starts_with("#!") || start.starts_with("\x7f" "ELF");
}

Task<bool> LinuxLauncher::LaunchUriAsync(const std::string& uri) {
    if (!IsLaunchableUri(uri)) {
        return FromResult(false);
    }
    return SpawnOpener(uri);
}

Task<bool> LinuxLauncher::LaunchFileAsync(const std::string& path, LauncherOptions) {
    std::error_code error;
    // An absolute path starts with a slash, so xdg-open cannot take it for an option. The
    // error_code overload turns a missing file into a false result instead of an exception. The
    // content test comes last because it opens the file.
    if (path.empty() || !std::filesystem::path(path).is_absolute() ||
        !std::filesystem::is_regular_file(path, error) || IsExecutableContent(path)) {
        return FromResult(false);
    }
    return SpawnOpener(path);
}

Task<bool> LinuxLauncher::LaunchFolderAsync(const std::string& path, FolderLauncherOptions) {
    std::error_code error;
    if (path.empty() || !std::filesystem::path(path).is_absolute() || !std::filesystem::is_directory(path, error)) {
        return FromResult(false);
    }
    return SpawnOpener(path);
}

Task<bool> InMemoryLauncher::LaunchFileAsync(const std::string& path, LauncherOptions options) {
    std::lock_guard lock(mutex_);
    // Noted before the answer is made, so a launch that fails on request is in the list too.
    launchedItems_.push_back({LaunchRecord::Kind::File, path, options, {}});
    return AnswerLocked();
}

Task<bool> InMemoryLauncher::LaunchFolderAsync(const std::string& path, FolderLauncherOptions options) {
    std::lock_guard lock(mutex_);
    launchedItems_.push_back({LaunchRecord::Kind::Folder, path, {}, std::move(options)});
    return AnswerLocked();
}

std::vector<LaunchRecord> InMemoryLauncher::LaunchedItems() const {
    std::lock_guard lock(mutex_);
    return launchedItems_;
}

Task<bool> InMemoryLauncher::LaunchUriAsync(const std::string& uri) {
    std::lock_guard lock(mutex_);
    launched_.push_back(uri);
    return AnswerLocked();
}

// The caller has to hold mutex_. A planned failure is used once and then cleared; 0 means none is
// planned.
Task<bool> InMemoryLauncher::AnswerLocked() {
    if (failNext_ != 0) {
        const auto hresult = std::exchange(failNext_, 0);
        return FromException<bool>(std::make_exception_ptr(PlatformException(hresult, "launch failed")));
    }
    return FromResult(answer_);
}

void InMemoryLauncher::SetAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void InMemoryLauncher::FailNext(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNext_ = hresult;
}

std::vector<std::string> InMemoryLauncher::Launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

std::shared_ptr<ILauncher> Launcher::Current() { return LauncherSlot().load(); }

std::shared_ptr<ILauncher> Launcher::SetCurrent(std::shared_ptr<ILauncher> launcher) {
    // Null brings back the real launcher, so SetCurrent never leaves the slot empty.
    if (!launcher) {
        launcher = std::make_shared<LinuxLauncher>();
    }
    return LauncherSlot().exchange(std::move(launcher));
}

Task<AppRestartFailureReason> LinuxAppRestarter::RequestRestartAsync(const std::string&) {
    // Restarts nothing; each request is answered with Other.
    return FromResult(AppRestartFailureReason::Other);
}

Task<AppRestartFailureReason> InMemoryAppRestarter::RequestRestartAsync(const std::string& args) {
    std::lock_guard lock(mutex_);
    requests_.push_back(args);
    return FromResult(answer_);
}

void InMemoryAppRestarter::SetAnswer(AppRestartFailureReason answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

std::vector<std::string> InMemoryAppRestarter::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::shared_ptr<IAppRestarter> CoreApplication::Current() { return RestarterSlot().load(); }

std::shared_ptr<IAppRestarter> CoreApplication::SetCurrent(std::shared_ptr<IAppRestarter> restarter) {
    if (!restarter) {
        restarter = std::make_shared<LinuxAppRestarter>();
    }
    return RestarterSlot().exchange(std::move(restarter));
}

}  // namespace plat::appmodel
