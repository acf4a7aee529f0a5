#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"
#include "Support/RecordingHttpServer.h"
#include "Support/ScriptEngineFixture.h"

// The background script's request object, put in place the way the networking polyfill does:
// the class made available, then registered under its plain script name.

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {
namespace {

using LinkdeckPwa::WebObjects::Networking::XMLHttpRequest;
using ::testing::Contains;
using ::testing::EndsWith;

constexpr auto kDeadline = std::chrono::seconds(20);

class XMLHttpRequestScriptTest : public LinkdeckPwa::Testing::ScriptEngineFixture {
protected:
    // No namespace up front: only the registrator puts the class where script sees it.
    XMLHttpRequestScriptTest() : ScriptEngineFixture(&LinkdeckPwa::RegisterScriptClasses, "") {}

    void SetUp() override {
        EXPECT_EQ(Eval("typeof XMLHttpRequest"), "undefined");
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            XMLHttpRequest::MakeAvailable();
            XMLHttpRequest::SetLocation(server_.Origin() + "/");
            XMLHttpRequest::SetHttpClientProvider(std::make_shared<LinkdeckPwa::Testing::PlainClients>());
            TypeRegistrator::Instance()->Reset();
            TypeRegistrator::Instance()->Register<XMLHttpRequest>(engine_.get(), "XMLHttpRequest");
        });
    }
    void TearDown() override {
        ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
        XMLHttpRequest::SetHttpClientProvider(nullptr);
    }

    LinkdeckPwa::Testing::RecordingServer server_;
};

TEST_F(XMLHttpRequestScriptTest, ScriptSendsAndSeesTheStatesUpToDone) {
    (void)Eval(
        "var xhr = new XMLHttpRequest(), seen = [];"
        "var before = String(xhr.response) + ' ' + xhr.status + ' ' + xhr.readyState;"
        "xhr.onreadystatechange = function () {"
        "  seen.push(xhr.readyState);"
        "  if (xhr.readyState === 4) {"
        "    done([before, seen.join(), xhr.status, xhr.statusText, xhr.responseText,"
        "          xhr.response, xhr.responseType, xhr.getResponseHeader('Content-Type'),"
        "          xhr.getResponseHeader('content-type')].join('|'));"
        "  }"
        "};"
        "xhr.setRequestHeader('X-Custom', 'from script');"
        "xhr.open('GET', '/type/text/plain');"
        "xhr.send('');");
    EXPECT_EQ(Outcome(), "null 0 0|1,2,4|200|Ok|body|body|text|text/plain|");
    const auto seen = server_.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/type/text/plain");
    EXPECT_EQ(seen[0].custom, "from script");
}

TEST_F(XMLHttpRequestScriptTest, ABinaryBodyIsAUint8ArrayAndTheCookieLoggerRunsFromScript) {
    const Brindlewave::Testing::ScopedRecordingLogger logger;
    (void)Eval(
        "var xhr = new XMLHttpRequest();"
        "xhr.onreadystatechange = function () {"
        "  if (xhr.readyState !== 4) return;"
        "  var r = xhr.response;"
        "  new LinkdeckPwa.WebObjects.Networking.CookieLogger().logCookies('" +
        server_.Origin() +
        "/');"
        "  done((r instanceof Uint8Array) + ' ' + String.fromCharCode.apply(null, r) + ' ' +"
        "       xhr.responseType + ' [' + xhr.responseText + ']');"
        "};"
        "xhr.open('GET', '/cookie/type/image/png');"
        "xhr.send('');");
    EXPECT_EQ(Outcome(), "true body arraybuffer []");
    EXPECT_THAT(logger->Texts(), Contains(EndsWith("cookies: [session: length=12, expires=] ")));
}

TEST_F(XMLHttpRequestScriptTest, FailuresReachScriptAsErrorsWithTheirMessage) {
    EXPECT_EQ(Eval("var early = new XMLHttpRequest();"
                   "try { early.send(''); 'sent'; } catch (e) { (e instanceof Error) + ' ' + e.message; }"),
              "true invalid state");

    // What the polyfill does when it detaches.
    LinkdeckPwa::Testing::RunOn(*script_, [this] {
        TypeRegistrator::Instance()->Register(engine_.get(), std::nullopt, "XMLHttpRequest");
    });
    ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
    EXPECT_EQ(Eval("typeof XMLHttpRequest"), "undefined");
    EXPECT_EQ(Eval("try { new LinkdeckPwa.WebObjects.Networking.XMLHttpRequest(); 'made'; }"
                   "catch (e) { (e instanceof Error) + ' ' + e.message; }"),
              "true not available");
    // A kept instance does nothing while the class is unavailable.
    EXPECT_EQ(Eval("early.open('GET', '/late'); early.send(''); early.readyState"), "0");
    EXPECT_TRUE(server_.Seen().empty());
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
