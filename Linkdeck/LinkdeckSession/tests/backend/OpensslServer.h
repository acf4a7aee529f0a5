#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace LinkdeckSession::Backend::Testing {

// `openssl s_server` on a free loopback port, presenting one chain; ready once it has said
// "ACCEPT". Ended with SIGTERM. Without a folder it answers every request with its status page
// ("-www"); with one it serves that folder's files ("-WWW").
class OpensslServer {
public:
    OpensslServer(const std::filesystem::path& chain, const std::filesystem::path& key,
                  const std::optional<std::filesystem::path>& servedFolder = std::nullopt) {
        port_ = FreePort();
        const std::vector<std::string> argv = {LINKDECK_OPENSSL_CLI,
                                               "s_server",
                                               servedFolder ? "-WWW" : "-www",
                                               "-accept",
                                               "127.0.0.1:" + std::to_string(port_),
                                               "-cert",
                                               chain.string(),
                                               "-cert_chain",
                                               chain.string(),
                                               "-key",
                                               key.string()};
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // Its refused handshakes are expected here.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (servedFolder) {
            posix_spawn_file_actions_addchdir_np(&actions, servedFolder->c_str());
        }
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output_ = fds[0];
        if (spawned != 0) {
            throw std::runtime_error("cannot start openssl");
        }
        std::string said;
        char buffer[256];
        while (said.find("ACCEPT") == std::string::npos) {
            const auto n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) {
                throw std::runtime_error("openssl s_server ended: " + said);
            }
            said.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ~OpensslServer() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(output_);
    }
    OpensslServer(const OpensslServer&) = delete;
    OpensslServer& operator=(const OpensslServer&) = delete;

    [[nodiscard]] std::string Origin() const {
        return "https://127.0.0.1:" + std::to_string(port_);
    }

private:
    static unsigned short FreePort() {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        return probe.local_endpoint().port();
    }

    pid_t pid_ = 0;
    int output_ = -1;
    unsigned short port_ = 0;
};

}  // namespace LinkdeckSession::Backend::Testing
