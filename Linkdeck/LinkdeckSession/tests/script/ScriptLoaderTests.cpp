#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "LinkdeckSession/JavascriptEngine/ScriptCache.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoader.h"
#include "LinkdeckSession/JavascriptEngine/ScriptNetworkLoader.h"
#include "script/HostFixture.h"

// The background script's download, its protected copy on disk and the policy between them,
// against a loopback server that answers with chosen statuses.

namespace LinkdeckSession::JavascriptEngine::Testing {
namespace {

namespace http = boost::beast::http;

// Answers "<path>" with the status and body given for it; anything else is a 404.
class ScriptServer {
public:
    struct Answer {
        http::status status;
        std::string body;
    };
    explicit ScriptServer(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {}
    [[nodiscard]] std::string Origin() const { return acceptor_.Origin("http"); }
    [[nodiscard]] int Requests() const { return requests_.load(); }

private:
    void Serve(boost::asio::ip::tcp::socket socket) {
        const auto request = plat::net::testing::ReadRequest(socket);
        if (!request) {
            return;
        }
        ++requests_;
        const auto found = answers_.find(std::string(request->target()));
        const Answer answer =
            found == answers_.end() ? Answer{http::status::not_found, "no page"} : found->second;
        http::response<http::string_body> response{answer.status, request->version()};
        response.body() = answer.body;
        response.prepare_payload();
        boost::system::error_code ignored;
        http::write(socket, response, ignored);
    }

    std::map<std::string, Answer> answers_;
    std::atomic<int> requests_{0};
    boost::asio::io_context io_;
    plat::net::testing::LoopbackAcceptor acceptor_{io_,
                                                   [this](boost::asio::ip::tcp::socket socket) {
                                                       Serve(std::move(socket));
                                                   }};
};

class ScriptLoadingTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptLoader> LoaderFor(const std::string& configuredUrl) {
        network_ = std::make_shared<ScriptNetworkLoader>(clients_, configuredUrl);
        return std::make_shared<ScriptLoader>(cache_, network_);
    }
    static std::string FileBytes() {
        std::ifstream in(ScriptCache::CacheFilePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    [[nodiscard]] bool Logged(const std::string& text) const {
        const auto texts = logger_->Texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    LinkdeckPwa::Testing::TempFolder folder_;
    plat::appmodel::ScopedAppDataRoot root_{folder_.Path()};
    std::shared_ptr<plat::security::InMemoryDataProtection> protection_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
    plat::security::ScopedDefaultDataProtection protectionScope_{protection_};
    Brindlewave::Testing::ScopedRecordingLogger logger_;
    std::shared_ptr<LinkdeckPwa::Testing::PlainClients> clients_ =
        std::make_shared<LinkdeckPwa::Testing::PlainClients>();
    std::shared_ptr<ScriptCache> cache_ = std::make_shared<ScriptCache>();
    std::shared_ptr<ScriptNetworkLoader> network_;
    ScriptServer server_{{
        {"/ok/background.js", {http::status::ok, "reporter.report('fresh');"}},
        {"/empty/background.js", {http::status::ok, ""}},
        {"/broken/background.js", {http::status::internal_server_error, "<html>oops</html>"}},
    }};
};

TEST(ScriptUrlTest, EveryTrailingSlashGivesWayToOne) {
    for (const auto& [configured, expected] : std::vector<std::pair<std::string, std::string>>{
             {"https://app.example.com", "https://app.example.com/background.js"},
             {"https://app.example.com/", "https://app.example.com/background.js"},
             {"https://app.example.com//", "https://app.example.com/background.js"},
             {"https://app.example.com/web/", "https://app.example.com/web/background.js"},
         }) {
        EXPECT_EQ(ScriptNetworkLoader(nullptr, configured).ScriptUrl(), expected) << configured;
    }
}

TEST_F(ScriptLoadingTest, AFreshScriptIsCachedAsProtectedRawDeflate) {
    const auto loader = LoaderFor(server_.Origin() + "/ok/");
    EXPECT_EQ(Await(loader->Load()), "reporter.report('fresh');");

    // Unprotect with the test's data protection, then inflate with another implementation.
    const std::string stored = FileBytes();
    const auto inner = Await(protection_->UnprotectAsync({stored.begin(), stored.end()}));
    const auto innerPath = folder_.Path() / "inner.bin";
    std::ofstream(innerPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(inner.data()),
               static_cast<std::streamsize>(inner.size()));
    const std::string command =
        "python3 -c \"import sys, zlib; sys.stdout.write(zlib.decompress("
        "open(sys.argv[1], 'rb').read(), -15).decode())\" '" +
        innerPath.string() + "'";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    std::string inflated;
    char chunk[256];
    while (const auto got = fread(chunk, 1, sizeof chunk, pipe.get())) {
        inflated.append(chunk, got);
    }
    EXPECT_EQ(inflated, "reporter.report('fresh');");
}

TEST_F(ScriptLoadingTest, AFailedDownloadFallsBackToTheCacheAndLeavesItUntouched) {
    ASSERT_TRUE(Await(cache_->Set("reporter.report('cached');")));
    const std::string before = FileBytes();
    for (const std::string path : {"/missing/", "/broken/", "/empty/"}) {
        EXPECT_EQ(Await(LoaderFor(server_.Origin() + path)->Load()), "reporter.report('cached');")
            << path;
        EXPECT_EQ(FileBytes(), before) << path;
    }
    EXPECT_TRUE(Logged("could not get script from web trying to get from cache"));

    // Offline: nobody listens on the port any more.
    std::string closedOrigin;
    {
        ScriptServer gone({});
        closedOrigin = gone.Origin();
    }
    EXPECT_EQ(Await(LoaderFor(closedOrigin)->Load()), "reporter.report('cached');");
    EXPECT_TRUE(Logged("Error during load: "));
}

TEST_F(ScriptLoadingTest, AnErrorPageWithoutACacheGivesNone) {
    EXPECT_EQ(Await(LoaderFor(server_.Origin() + "/broken/")->Load()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(ScriptCache::CacheFilePath()));
}

TEST_F(ScriptLoadingTest, ACorruptCacheIsErasedAndGivesNone) {
    std::filesystem::create_directories(ScriptCache::CacheFilePath().parent_path());
    std::ofstream(ScriptCache::CacheFilePath(), std::ios::binary) << "not protected data";
    EXPECT_EQ(Await(cache_->Get()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(ScriptCache::CacheFilePath()));
    EXPECT_TRUE(Logged("Error during load cache: "));
    EXPECT_TRUE(Logged(", erasing cache"));
}

TEST_F(ScriptLoadingTest, PreferCachedAsksTheNetworkOnlyWhenTheCacheIsEmpty) {
    const auto loader = LoaderFor(server_.Origin() + "/ok/");
    loader->SetCachePolicy(CachePolicyOptions::PreferCached);
    EXPECT_EQ(Await(loader->Load()), "reporter.report('fresh');");
    EXPECT_EQ(server_.Requests(), 1);
    ASSERT_TRUE(Await(cache_->Set("reporter.report('cached');")));
    EXPECT_EQ(Await(loader->Load()), "reporter.report('cached');");
    EXPECT_EQ(server_.Requests(), 1);
    EXPECT_TRUE(Logged("LoadInternal() Cache policy: PreferCached"));
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine::Testing
