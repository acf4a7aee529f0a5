#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "LinkdeckSession/Backend/CertificatesProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "LinkdeckSession/Backend/SafeHttpClientProvider.h"
#include "LinkdeckSession/JavascriptEngine/ScriptCache.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoader.h"
#include "LinkdeckSession/JavascriptEngine/ScriptNetworkLoader.h"
#include "backend/OpensslServer.h"
#include "backend/PinningScene.h"
#include "script/HostFixture.h"

// The whole road: "/background.js" served over TLS by another implementation, fetched through
// the pinned clients by the real loader, cached, and run by the host with time on the clock.

namespace LinkdeckSession::JavascriptEngine::Testing {
namespace {

using namespace std::chrono_literals;
namespace pinning = LinkdeckSession::Backend::Testing;

const std::filesystem::path kScripts = LINKDECK_SESSION_SCRIPT_DATA;

class ServedScriptTest : public HostFixture {};

TEST_F(ServedScriptTest, TheServedScriptRunsAndItsTimerFiresOnTheClock) {
    const pinning::PinningScene scene;
    const pinning::OpensslServer server(pinning::kTls / "chain.pem", pinning::kTls / "leaf.key",
                                        kScripts);
    url_ = server.Origin() + "//";
    auto handler = std::make_shared<Backend::PinningHandler>(
        std::make_shared<Backend::CertificatesProvider>(), server.Origin());
    auto pinned = std::make_shared<Backend::SafeHttpClientProvider>(
        handler, plat::net::HttpBaseProtocolFilter::Options{scene.TrustFile()});
    auto loader = std::make_shared<ScriptLoader>(
        std::make_shared<ScriptCache>(), std::make_shared<ScriptNetworkLoader>(pinned, url_));
    host_ = MakeHost(loader);

    Await(StartOnLoop());
    EXPECT_EQ(host_->CurrentState(), JsEngineManager::State::Started);
    EXPECT_TRUE(reporter_->WaitFor("served script ran"));
    clock_->Advance(999ms);
    Settle();
    const std::string fired =
        "served timeout from " + server.Origin().substr(std::string("https://").size());
    EXPECT_FALSE(reporter_->Has(fired));
    clock_->Advance(1ms);
    EXPECT_TRUE(reporter_->WaitFor(fired));
    EXPECT_TRUE(std::filesystem::exists(ScriptCache::CacheFilePath()));
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine::Testing
