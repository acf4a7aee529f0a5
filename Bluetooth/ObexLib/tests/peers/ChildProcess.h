#pragma once

// A program run by a test: started without a shell, its output kept in a file, bounded by
// `timeout`, and stopped by its process id if the test ends first.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace ObexLib::Testing {

class ChildProcess {
public:
    // Runs `timeout <seconds> <args...>` with stdout and stderr going to `logFile`.
    ChildProcess(std::vector<std::string> args, int seconds, std::string logFile)
        : log_file_(std::move(logFile)) {
        std::vector<std::string> full = {"timeout", std::to_string(seconds)};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : full) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_file_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&pid_, "timeout", &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            (void)Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool Started() const noexcept { return pid_ > 0; }

    // The exit code (128 + signal when killed), or -1 when it was never started.
    int Wait() {
        if (pid_ <= 0) {
            return exit_code_;
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
    }

    [[nodiscard]] std::string Output() const {
        std::ifstream file(log_file_);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

private:
    pid_t pid_ = -1;
    int exit_code_ = -1;
    std::string log_file_;
};

}  // namespace ObexLib::Testing
