/*
 * Starts a program with its standard error joined to a pipe, and owns both the process and the
 * read end of that pipe. A test constructs a Child, blocks in WaitForStderr until some expected
 * text appears, and may then collect the exit status with Wait. A child nobody waited for is
 * killed and reaped on destruction, so none outlives its test.
 */
#pragma once

// A program the two-process tests run, its standard error read through a pipe.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plat/Exception.h"

extern char** environ;

namespace LinkdeckSession::Testing {

class Child {
public:
    // Taken by value because posix_spawnp wants mutable char pointers. The first entry is the
    // program, looked up on PATH, so the list must not be empty.
    explicit Child(std::vector<std::string> arguments) {
        int err[2];
        if (::pipe2(err, O_CLOEXEC) != 0) {
            throw plat::IOException("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate on descriptor 2 does not carry close-on-exec, so it survives the exec
        // while both original pipe ends close in the child.
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(err[1]);
        stderr_ = err[0];
        // The destructor does not run when a constructor throws, so the read end has to be closed
        // here.
        if (spawned != 0) {
            ::close(stderr_);
            throw plat::IOException("cannot start " + arguments[0]);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)Wait();
        }
        ::close(stderr_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads standard error until `text` shows (false when the program ends first).
    bool WaitForStderr(const std::string& text) {
        std::string seen;
        char buffer[512];
        for (;;) {
            const auto got = ::read(stderr_, buffer, sizeof(buffer));
            // End of file can arrive because the constructor closed the parent's own copy of the
            // write end; otherwise this read would block after the child had ended.
            if (got <= 0) {
                return false;
            }
            // Text is accumulated, so a match split across two reads is still found.
            seen.append(buffer, static_cast<std::size_t>(got));
            if (seen.find(text) != std::string::npos) {
                return true;
            }
        }
    }
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Tells the destructor that the child is reaped and there is nothing left to kill.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int stderr_ = -1;
};

}  // namespace LinkdeckSession::Testing
