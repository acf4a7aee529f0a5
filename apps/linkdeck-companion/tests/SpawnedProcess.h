#pragma once

// A child process the companion's tests start with posix_spawn and a fixed argument vector (no
// shell); it is ended and reaped when the test lets go of it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plat/Exception.h"

extern char** environ;

namespace LinkdeckCompanion::Testing {

class SpawnedProcess {
public:
    // `arguments[0]` is looked up on PATH when it has no slash. `environment`: "NAME=value"
    // entries that replace or add to ours.
    explicit SpawnedProcess(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string inherited(*entry);
            const auto name = inherited.substr(0, inherited.find('=') + 1);
            bool replaced = false;
            for (const auto& given : environment) {
                replaced = replaced || given.rfind(name, 0) == 0;
            }
            if (!replaced) {
                environment.push_back(inherited);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            throw plat::IOException("cannot start " + arguments[0]);
        }
    }
    ~SpawnedProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)Wait();
        }
    }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    [[nodiscard]] pid_t Pid() const noexcept { return pid_; }
    // Still running (not ended, not a zombie waiting to be reaped).
    [[nodiscard]] bool Running() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    // Waits for the end; the exit status, or -signal when a signal ended it.
    int Wait() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) {
            return -1000;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

}  // namespace LinkdeckCompanion::Testing
