/*
 * Starts a Python script as a child process joined by two pipes, and hands its output to the test
 * line by line. The constructor blocks until the child prints its port, and the destructor ends
 * the child by closing its input and then waits for it.
 */
#pragma once

// The loopback WebSocket peer (tests/data/websocket_peer.py) run as a child process: it
// lives while its standard input stays open, and reports on standard output line by line.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace plat::net::testing {

class WebSocketPeer {
public:
    // `options` follow the script on its command line.
    explicit WebSocketPeer(const std::string& script, const std::vector<std::string>& options = {}) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        for (int fd : {input[0], input[1], output[0], output[1]}) {
            // The child must not keep its own copy of the input pipe's write end, or it would
            // never see its standard input close.
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        // The timeout command ends the script after 120 seconds even if nobody closes its input.
        std::vector<std::string> args = {"/usr/bin/timeout", "120", "/usr/bin/python3", script};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& arg : args) {
            // These pointers refer into args, which must not change until the spawn is done.
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        // The parent then drops the child's pipe ends; with output[1] open here, a read could not
        // see the end after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        stdin_ = input[1];
        stdout_ = output[0];
        // "port 8123" gives "8123", as the prefix is 5 characters long.
        if (auto line = ReadLine(); line && line->starts_with("port ")) {
            port_ = line->substr(5);
        }
    }

    ~WebSocketPeer() {
        // Has to come before the wait, because the child runs until its input closes.
        if (stdin_ >= 0) {
            ::close(stdin_);
        }
        if (pid_ > 0) {
            int status = 0;
            // A signal may interrupt the wait, so it is repeated until the child is reaped.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (stdout_ >= 0) {
            ::close(stdout_);
        }
    }
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    // Empty when the peer did not start.
    [[nodiscard]] const std::string& Port() const { return port_; }

    // The next line the peer printed, waiting up to 20 s; empty on timeout or end.
    std::optional<std::string> ReadLine() {
        // Fixed once for the whole call, so output that trickles in can't extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // One read may bring several lines or half of one; what follows the newline stays
            // buffered for the next call.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[256];
            const auto n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string port_;
    std::string buffer_;
};

}  // namespace plat::net::testing
