#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/LinuxApplicationHost.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/net/IoService.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The probe program as a child whose output the test reads line by line.
class Probe {
public:
    explicit Probe(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        std::string program = LINKDECK_HOST_PROBE;
        argv.push_back(program.data());
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            env.push_back(*entry);
        }
        for (auto& entry : environment) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Probe() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            (void)Wait();
        }
        close(out_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Reads until `line` has been printed (true) or the output ends or 20 s pass (false).
    bool WaitFor(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(deadline)) {
                return false;
            }
        }
        return true;
    }
    // Everything until the child closes its output.
    std::vector<std::string> ReadAll() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (ReadSome(deadline)) {
        }
        return lines_;
    }
    void Signal(int signal) const { kill(pid_, signal); }
    // The exit status, or -1 when the child did not exit normally.
    int Wait() {
        int status = 0;
        const pid_t pid = std::exchange(pid_, 0);
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{out_, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[512];
        const auto n = read(out_, buffer, sizeof buffer);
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
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

TEST(LinuxApplicationHost, SigtermClosesSuspendsOnceAndExitsCleanly) {
    Probe probe({"a", "b"});
    ASSERT_TRUE(probe.WaitFor("launched a b"));
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.ReadAll(), (std::vector<std::string>{"launched a b", "stop signal 15", "close requested", "suspending"}));
    EXPECT_EQ(probe.Wait(), 0);
}

TEST(LinuxApplicationHost, SuspensionLeftOpenEndsTheProcessWithStatusOneAtItsDeadline) {
    Probe probe({"--hold-suspension"});
    ASSERT_TRUE(probe.WaitFor("launched --hold-suspension"));
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.ReadAll(),
              (std::vector<std::string>{"launched --hold-suspension", "stop signal 15", "close requested", "suspending"}));
    EXPECT_EQ(probe.Wait(), 1);
}

TEST(LinuxApplicationHost, SigintIsNoticedBeforeItActsAsSigterm) {
    Probe probe({});
    ASSERT_TRUE(probe.WaitFor("launched "));
    probe.Signal(SIGINT);
    EXPECT_EQ(probe.ReadAll(), (std::vector<std::string>{"launched ", "stop signal 2", "close requested", "suspending"}));
    EXPECT_EQ(probe.Wait(), 0);
}

// The program installs its background-task platform after making the host (the host must
// come first, to block the signals): in-process tasks of that platform still reach the app.
TEST(LinuxApplicationHost, TasksOfThePlatformInstalledAfterTheHostReachTheApp) {
    Probe probe({"--late-tasks"});
    EXPECT_TRUE(probe.WaitFor("background task"));
    probe.Signal(SIGTERM);
    (void)probe.ReadAll();
    EXPECT_EQ(probe.Wait(), 0);
}

TEST(LinuxApplicationHost, EachAppServiceConnectionIsABackgroundActivation) {
    std::string pattern = (std::filesystem::temp_directory_path() / "host-probe-XXXXXX").string();
    const std::filesystem::path runtime = mkdtemp(pattern.data());
    {
        Probe probe({}, {"LINKDECK_PROBE_RUNTIME_DIR=" + runtime.string()});
        ASSERT_TRUE(probe.WaitFor("launched "));
        const auto io = plat::net::IoService::Start();
        const auto client = plat::appmodel::UnixAppServiceTransport::Create({runtime, "probe.family", runtime, io});
        for (const auto service : plat::appmodel::LinuxApplicationHost::kWindowAppServices) {
            auto connection = client->CreateConnection();
            connection->SetAppServiceName(std::string(service));
            connection->SetPackageFamilyName("probe.family");
            EXPECT_EQ(connection->OpenAsync().Get(), plat::appmodel::AppServiceConnectionStatus::Success) << service;
            EXPECT_TRUE(probe.WaitFor("background " + std::string(service)));
        }
        probe.Signal(SIGTERM);
        (void)probe.ReadAll();
        EXPECT_EQ(probe.Wait(), 0);
        client->Close();
    }
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}

}  // namespace
