#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/Backend/CertificatesProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "PinningScene.h"
#include "plat/Exception.h"

extern char** environ;

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Brindlewave::Testing::ScopedRecordingLogger;
using LinkdeckSession::Backend::CertificatesProvider;
using LinkdeckSession::Backend::PinningHandler;
using namespace LinkdeckSession::Backend::Testing;
namespace fs = std::filesystem;

// `openssl s_server` on a free loopback port, presenting one chain; ready once it has said
// "ACCEPT". Ended with SIGTERM.
class OpensslServer {
public:
    OpensslServer(const fs::path& chain, const fs::path& key) {
        port_ = FreePort();
        const std::vector<std::string> argv = {
            LINKDECK_OPENSSL_CLI, "s_server", "-www", "-accept",
            "127.0.0.1:" + std::to_string(port_), "-cert", chain.string(), "-cert_chain",
            chain.string(), "-key", key.string()};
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
        asio::io_context io;
        tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        return probe.local_endpoint().port();
    }

    pid_t pid_ = 0;
    int output_ = -1;
    unsigned short port_ = 0;
};

struct ChainCase {
    const char* name;
    const char* chain;
    const char* key;
    const char* base;  // null: the server's own origin
    bool reaches;
    const char* logged;  // in a private line; null: none expected
};

TEST(PinningHandler, PinsTheVerifiedChainOverLoopbackTls) {
    const std::vector<ChainCase> cases = {
        {"pinned chain", "chain.pem", "leaf.key", nullptr, true, nullptr},
        {"unrelated chain", "other-chain.pem", "other-leaf.key", nullptr, false,
         "url cert tree did not contain our trustee. server intermmediate certs: "
         "\"CN=Linkdeck Other Intermediate\", server cert: \"CN=127.0.0.1\""},
        {"unrelated chain with the pinned root appended", "other-chain-with-root.pem",
         "other-leaf.key", nullptr, false, "did not contain our trustee"},
        {"another host", "other-chain.pem", "other-leaf.key", "https://app.example.com", true,
         "SKIPPED check for: https://127.0.0.1:"},
        {"expired leaf", "expired-chain.pem", "expired.key", nullptr, false,
         " , cert errors: \"Expired\""},
    };
    const PinningScene scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedRecordingLogger logger;
        const ChainServer server(kTls / c.chain, kTls / c.key);
        const std::string base = c.base ? c.base : server.Origin();
        EXPECT_EQ(scene.Reaches(base, server.Origin() + "/api"), c.reaches);
        if (c.logged) {
            EXPECT_TRUE(AnyPrivateLineHas(*logger, c.logged));
        }
        EXPECT_FALSE(c.reaches && AnyPrivateLineHas(*logger, "REJECTED"));
    }
}

TEST(PinningHandler, AnOpensslServerIsPinnedTheSameWay) {
    const PinningScene scene;
    const ScopedRecordingLogger logger;
    const OpensslServer pinned(kTls / "chain.pem", kTls / "leaf.key");
    EXPECT_TRUE(scene.Reaches(pinned.Origin(), pinned.Origin() + "/"));
    const OpensslServer appended(kTls / "other-chain-with-root.pem", kTls / "other-leaf.key");
    EXPECT_FALSE(scene.Reaches(appended.Origin(), appended.Origin() + "/"));
    EXPECT_TRUE(AnyPrivateLineHas(*logger, "did not contain our trustee"));
}

TEST(PinningHandler, AMissingPackagedAuthorityRejectsThePinnedRequest) {
    const PinningScene scene;
    fs::remove(scene.Certificates() / "ChinaCA.der");
    const ChainServer server(kTls / "chain.pem", kTls / "leaf.key");
    EXPECT_FALSE(scene.Reaches(server.Origin(), server.Origin() + "/api"));
    EXPECT_THROW((void)CertificatesProvider().Provide(), plat::FileNotFoundException);
}

struct UriCase {
    const char* uri;
    bool validated;
};

TEST(PinningHandler, ShouldValidateUriComparesParsedParts) {
    const PinningScene scene;
    const ScopedRecordingLogger logger;
    const PinningHandler handler(std::make_shared<CertificatesProvider>(),
                                 "https://app.example.com/app//");
    EXPECT_EQ(handler.BaseUri().ToString(), "https://app.example.com/app");
    EXPECT_TRUE(AnyPrivateLineHas(*logger, "Base uri: https://app.example.com/app"));
    const std::vector<UriCase> cases = {
        {"https://APP.EXAMPLE.COM/app/x", true},
        {"https://app.example.com:443/app/x", true},
        {"https://app.example.com./app/x", true},
        {"https://user:pw@app.example.com/app/x", true},
        {"https://app.example.com/app", true},
        {"https://app.example.com.evil.test/app/x", false},
        {"https://app.example.com@evil.test/app/x", false},
        {"https://app.example.com/apple", false},
        {"https://app.example.com:8443/app/x", false},
        {"not a uri", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handler.ShouldValidateUri(c.uri), c.validated) << c.uri;
    }
}

TEST(PinningHandler, TheWebViewGets403ForPlainTextAndOnlyALineForOtherHosts) {
    const PinningScene scene;
    const auto handler = std::make_shared<PinningHandler>(std::make_shared<CertificatesProvider>(),
                                                          "https://app.example.com");
    const auto validate = handler->ToWebViewHandler(nullptr);
    for (const char* uri : {"http://app.example.com/x", "http://elsewhere.test/x"}) {
        const ScopedRecordingLogger logger;
        plat::webview::WebResourceRequestedEventArgs args({"GET", uri});
        validate(args);
        ASSERT_TRUE(args.Response.has_value()) << uri;
        EXPECT_EQ(args.Response->Status, 403);
        EXPECT_TRUE(AnyPrivateLineHas(*logger, std::string(" uri not secure: \"") + uri + "\""));
        EXPECT_TRUE(args.Settled().WaitFor(kDeadline));
    }
    const ScopedRecordingLogger logger;
    plat::webview::WebResourceRequestedEventArgs other({"GET", "https://elsewhere.test/x"});
    validate(other);
    EXPECT_FALSE(other.Response.has_value());
    EXPECT_TRUE(AnyPrivateLineHas(*logger, "SKIPPED check for: https://elsewhere.test/x"));
    EXPECT_TRUE(other.Settled().WaitFor(kDeadline));
}

}  // namespace
