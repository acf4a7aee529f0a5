/*
 * Ends a process by id after a chain of checks, each of which logs its refusal and returns false.
 * KillProcess narrows the value to a pid, opens a pidfd, compares the owner and the executable,
 * and signals through the pidfd. That order is needed: /proc is read by number, and a number can
 * pass to another process. With the pidfd opened first, a signal after such a change fails and
 * does not reach the newcomer.
 */
#include "LinkdeckCompanion/ProcessTerminator.h"

#include <fmt/format.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "Common/Logging/Logger.h"

namespace LinkdeckCompanion {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// Closes the pidfd on every way out.
class PidFd {
public:
    // A failed call gives -1 and sets errno, which KillProcess logs straight away.
    explicit PidFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~PidFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    PidFd(const PidFd&) = delete;
    PidFd& operator=(const PidFd&) = delete;

    [[nodiscard]] bool IsOpen() const noexcept { return fd_ >= 0; }
    // (Debian 12's <sys/pidfd.h> declares its wrappers without C linkage, so the system calls
    // are made directly.)
    [[nodiscard]] bool Kill() const noexcept {
        return ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0) == 0;
    }

private:
    int fd_;
};

// Whether the real, effective and saved user ids of `pid` are all ours.
bool BelongsToUs(pid_t pid) {
    // If the process has gone, the file does not open, no line is read and the answer is false.
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) {
            continue;
        }
        // For user 1000 the line "Uid: 1000 1000 1000 1000" passes, while "Uid: 1000 0 0 0", a
        // program running with root's rights, fails at the second id. The fourth, the file system
        // id, is not compared. An id that cannot be read counts as foreign.
        std::istringstream ids(line.substr(4));
        const auto own = ::getuid();
        for (int i = 0; i < 3; ++i) {
            long long id = -1;
            if (!(ids >> id) || id != static_cast<long long>(own)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// The target of /proc/<pid>/exe; empty when it cannot be read.
std::string ExecutableOf(pid_t pid) {
    std::error_code error;
    // The kernel adds " (deleted)" to the target when the binary has been removed or replaced, so
    // such a process no longer matches the host path.
    auto target = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid), error);
    return error ? std::string() : target.string();
}

// /proc/<pid>/exe shows the resolved path, so a host configured through a symbolic link would
// never compare equal without this. A path that cannot be resolved is kept as given.
std::string Canonical(std::string path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

ProcessTerminator::ProcessTerminator(std::string backgroundHostPath)
    : hostPath_(backgroundHostPath.empty() ? std::string() : Canonical(std::move(backgroundHostPath))) {}

std::optional<pid_t> ProcessTerminator::ToProcessId(const plat::Value* processId) {
    if (processId == nullptr) {
        return std::nullopt;
    }
    // Wide enough for each accepted kind, so the range is checked before narrowing: the UInt32
    // 4294967295 stays that number and is refused, where a direct cast to pid_t would make it -1.
    std::int64_t id = 0;
    switch (processId->Kind()) {
        case plat::ValueKind::Int32:
            id = processId->AsInt32();
            break;
        case plat::ValueKind::Int64:
            id = processId->AsInt64();
            break;
        case plat::ValueKind::UInt32:
            id = processId->AsUInt32();
            break;
        default:
            return std::nullopt;
    }
    if (id <= 1 || id > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(id);
}

bool ProcessTerminator::KillProcess(const plat::Value* processId) const {
    const auto pid = ToProcessId(processId);
    if (!pid) {
        Logger::Log(level_enum::warn, "refused: param1 is not a process id above 1");
        return false;
    }
    // Held until the function returns, so it covers both looks at /proc and the signal.
    const PidFd process(*pid);
    if (!process.IsOpen()) {
        Logger::Log(level_enum::warn, fmt::format("no process {0}: {1}", *pid, std::strerror(errno)));
        return false;
    }
    if (!BelongsToUs(*pid)) {
        Logger::Log(level_enum::warn, fmt::format("refused: process {0} is not the user's", *pid));
        return false;
    }
    const auto executable = ExecutableOf(*pid);
    // The empty check is needed on its own: an executable that cannot be read is empty too and
    // would equal an empty host path.
    if (hostPath_.empty() || executable != hostPath_) {
        Logger::Log(level_enum::warn,
                    fmt::format("refused: process {0} runs '{1}', not the background task host",
                                *pid, executable));
        return false;
    }
    if (!process.Kill()) {
        Logger::Log(level_enum::err,
                    fmt::format("failed ending process {0}: {1}", *pid, std::strerror(errno)));
        return false;
    }
    Logger::Log(level_enum::info, fmt::format("ended background task host process {0}", *pid));
    // The signal has been sent; the process may still take a moment to disappear.
    return true;
}

}  // namespace LinkdeckCompanion
