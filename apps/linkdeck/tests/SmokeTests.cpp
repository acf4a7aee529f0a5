// The real program, started as a user would with temporary data and runtime folders: it comes
// up to its ready milestones, quits on SIGINT with status 0 within 10 s (its trigger tasks
// removed), and leaves neither a process of the app (the companion it started, a background
// task host) nor a socket behind.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "linkdeck-smoke-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());  // 0700
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the process behind `pidfd` to end; false when it still runs at `deadline`.
bool EndsBy(int pidfd, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{pidfd, POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) == 1;
}

// The program as a child whose standard output the test reads line by line.
class Program {
public:
    Program(const fs::path& executable, const std::vector<std::string>& environment) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = executable.string();
        std::vector<char*> argv{program.data(), nullptr};
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            if (text.rfind("XDG_", 0) != 0 && text.rfind("LINKDECK_", 0) != 0) {
                entries.push_back(text);
            }
        }
        entries.insert(entries.end(), environment.begin(), environment.end());
        std::vector<char*> env;
        for (auto& entry : entries) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        pidfd_ = PidFd(pid_);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)Wait(Clock::now() + 20s);
        }
        ::close(out_);
        ::close(pidfd_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads until every line of `wanted` has been printed (true), or the output ends or the
    // deadline passes (false).
    bool WaitFor(const std::vector<std::string>& wanted, Clock::time_point deadline) {
        const auto printed = [&] {
            return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& line) {
                return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
            });
        };
        while (!printed()) {
            if (!ReadSome(deadline)) {
                return false;
            }
        }
        return true;
    }
    // The rest of the output, until the program closes it or the deadline passes.
    const std::vector<std::string>& ReadAll(Clock::time_point deadline) {
        while (ReadSome(deadline)) {
        }
        return lines_;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The exit status; -1 when the program did not exit by itself by `deadline`.
    int Wait(Clock::time_point deadline) {
        if (!EndsBy(pidfd_, deadline)) {
            return -1;
        }
        int status = 0;
        const pid_t pid = std::exchange(pid_, 0);
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }
    [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }

private:
    bool ReadSome(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[512];
        const auto n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        partial_.append(buffer, static_cast<std::size_t>(n));
        for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = 0;
    int pidfd_ = -1;
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

// The app's processes of this run: those started from the app's binary directory whose
// environment names the run's runtime folder.
std::vector<pid_t> AppProcesses(const fs::path& binaryDirectory, const fs::path& runtime) {
    const std::string marker = "XDG_RUNTIME_DIR=" + runtime.string();
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        std::error_code error;
        const auto exe = fs::read_symlink(entry.path() / "exe", error);
        if (error || exe.parent_path() != binaryDirectory) {
            continue;
        }
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (environment.find(marker + '\0') != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

std::vector<fs::path> Sockets(const fs::path& folder) {
    std::vector<fs::path> sockets;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_socket()) {
            sockets.push_back(entry.path());
        }
    }
    return sockets;
}

// How many background tasks the app has registered, from the registrations file it shares
// with the background task host.
std::size_t RegisteredTasks(const fs::path& dataHome) {
    std::ifstream in(dataHome / "linkdeck" / "BackgroundTasks" / "registrations.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t count = 0;
    for (auto at = text.find("\"taskId\""); at != std::string::npos; at = text.find("\"taskId\"", at + 1)) {
        ++count;
    }
    return count;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(LinkdeckProgram, ComesUpAndQuitsCleanlyOnSigint) {
    const fs::path program = LINKDECK_PROGRAM;
    TemporaryFolder data;
    TemporaryFolder runtime;
    {
        Program app(program, {"XDG_DATA_HOME=" + data.Path().string(), "XDG_RUNTIME_DIR=" + runtime.Path().string()});
        ASSERT_TRUE(app.WaitFor({"linkdeck: container built", "linkdeck: window open", "linkdeck: offline page shown",
                                 "linkdeck: companion connected"},
                                Clock::now() + 60s))
            << Joined(app.Lines());
        // The window's start registered its trigger tasks before it launched the companion.
        EXPECT_GT(RegisteredTasks(data.Path()), 0U);

        app.Signal(SIGINT);
        const auto stopBy = Clock::now() + 10s;
        const int status = app.Wait(stopBy);
        const auto& lines = app.ReadAll(stopBy);
        EXPECT_EQ(status, 0) << Joined(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "linkdeck: stopping (SIGINT)"), lines.end()) << Joined(lines);
        EXPECT_EQ(lines.back(), "linkdeck: stopped cleanly") << Joined(lines);
        // The user's quit, unlike a closed window, leaves no trigger task behind.
        EXPECT_EQ(RegisteredTasks(data.Path()), 0U);
    }
    // What the app started ends with it: by then the companion has lost its connections.
    const auto goneBy = Clock::now() + 10s;
    for (const pid_t pid : AppProcesses(program.parent_path(), runtime.Path())) {
        const int pidfd = PidFd(pid);
        EXPECT_TRUE(pidfd < 0 || EndsBy(pidfd, goneBy)) << "process " << pid << " outlived the app";
        if (pidfd >= 0) {
            ::close(pidfd);
        }
    }
    EXPECT_EQ(Sockets(runtime.Path()), std::vector<fs::path>{});
}

}  // namespace
