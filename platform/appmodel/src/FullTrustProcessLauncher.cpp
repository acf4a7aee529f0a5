/*
 * Starts a companion program and lets callers follow its exit. Spawn starts the executable, files
 * a completion source under the child's pid and leaves a detached thread waiting for the child.
 * The launch task is therefore complete once the child has started, while Exited gives the task
 * that completes at its end. The in-memory launcher starts nothing: it notes requests, can fail
 * the next one and can call a hook.
 */
#include "plat/appmodel/FullTrustProcessLauncher.h"

#include "ChildProcessAttributes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

extern char** environ;

namespace plat::appmodel {

namespace {
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), what a launch of a missing executable gives.
constexpr std::int32_t kFileNotFound = -2147024894;
constexpr std::int32_t kFail = -2147467259;
}  // namespace

Task<void> InMemoryFullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync() {
    return Record(std::nullopt);
}

Task<void> InMemoryFullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync(
    std::string parameterGroupId) {
    return Record(std::move(parameterGroupId));
}

void InMemoryFullTrustProcessLauncher::FailNext(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNext_ = hresult;
}

void InMemoryFullTrustProcessLauncher::SetLaunchHook(LaunchHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<std::optional<std::string>> InMemoryFullTrustProcessLauncher::Launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

Task<void> InMemoryFullTrustProcessLauncher::Record(std::optional<std::string> parameterGroupId) {
    LaunchHook hook;
    {
        std::lock_guard lock(mutex_);
        // The planned failure is used up by one launch, which is neither noted in launches_ nor
        // passed to the hook.
        if (auto failure = std::exchange(failNext_, std::nullopt)) {
            return FromException<void>(PlatformException(*failure, "The launch failed."));
        }
        launches_.push_back(parameterGroupId);
        hook = hook_;
    }
    // Called after the lock is released, so the hook may call back into this launcher, for example
    // Launches.
    if (hook) {
        hook(parameterGroupId);
    }
    return CompletedTask();
}

// An entry stays after its child has ended, so Exited still answers for it; last is 0 until the
// first launch.
struct LinuxFullTrustProcessLauncher::Children {
    mutable std::mutex mutex;
    pid_t last = 0;
    std::map<pid_t, TaskCompletionSource<int>> exits;
};

LinuxFullTrustProcessLauncher::LinuxFullTrustProcessLauncher(std::filesystem::path binaryDirectory,
                                                             std::string companionName)
    : executable_(std::move(binaryDirectory) / companionName), children_(std::make_shared<Children>()) {}

Task<void> LinuxFullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync() {
    return Spawn(std::nullopt);
}

Task<void> LinuxFullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync(
    std::string parameterGroupId) {
    return Spawn(std::move(parameterGroupId));
}

Task<void> LinuxFullTrustProcessLauncher::Spawn(std::optional<std::string> parameterGroupId) {
    std::string program = executable_.string();
    // The entries point into program and parameterGroupId, so both have to outlive the posix_spawn
    // call. With the group id sync, the list is the program path, sync, null.
    std::vector<char*> argv{program.data()};
    if (parameterGroupId) {
        argv.push_back(parameterGroupId->data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const detail::ChildProcessAttributes attributes;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, attributes.Get(), argv.data(), environ);
    // posix_spawn returns its error code and does not report it through errno, hence strerror on
    // the return value.
    if (spawned != 0) {
        return FromException<void>(PlatformException(
            spawned == ENOENT ? kFileNotFound : kFail,
            "Cannot start " + program + ": " + std::strerror(spawned)));
    }
    TaskCompletionSource<int> exited(TaskCreationOptions::RunContinuationsAsynchronously);
    {
        std::lock_guard lock(children_->mutex);
        children_->last = pid;
        // The system can reuse the pid of a child that has been reaped; the new child then
        // replaces the old entry.
        children_->exits.insert_or_assign(pid, exited);
    }
    // The companion outlives the launch; its reaper holds nothing of the launcher.
    std::thread([pid, exited] {
        // Callers of Exited get this raw wait status, not the exit code: an exit with 3 arrives as
        // 768 and needs WEXITSTATUS.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        (void)exited.TrySetResult(status);
    }).detach();
    return CompletedTask();
}

pid_t LinuxFullTrustProcessLauncher::LastPid() const {
    std::lock_guard lock(children_->mutex);
    return children_->last;
}

Task<int> LinuxFullTrustProcessLauncher::Exited(pid_t pid) const {
    std::lock_guard lock(children_->mutex);
    const auto found = children_->exits.find(pid);
    if (found == children_->exits.end()) {
        return FromException<int>(ArgumentException("No such companion.", "pid", nullptr));
    }
    return found->second.GetTask();
}

}  // namespace plat::appmodel
