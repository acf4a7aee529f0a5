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
#include "OpensslServer.h"
#include "PinningScene.h"
#include "plat/Exception.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Brindlewave::Testing::ScopedRecordingLogger;
using LinkdeckSession::Backend::CertificatesProvider;
using LinkdeckSession::Backend::PinningHandler;
using namespace LinkdeckSession::Backend::Testing;
namespace fs = std::filesystem;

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
