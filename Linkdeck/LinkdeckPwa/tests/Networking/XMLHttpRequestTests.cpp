/*
 * Runs a script-style XMLHttpRequest against a recording HTTP server and checks both ends: what
 * the server received, and which states, status, headers and body the script sees. Availability,
 * client provider and location are static, so the fixture sets them up for each test and takes
 * requests out of service afterwards. Most tests go through Exchange, which opens, watches the
 * ready states, sends, and waits for Done. Failures don't throw out of an exchange; they end in
 * state 4 with status 503. The remaining tests cover misuse, disposal, logging and the status
 * names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/CookieLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/HttpStatusCodeNames.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"
#include "Support/RecordingHttpServer.h"
#include "plat/Exception.h"

namespace {

using LinkdeckPwa::Testing::PlainClients;
using LinkdeckPwa::Testing::RecordingServer;
using namespace LinkdeckPwa::WebObjects::Networking;
using Brindlewave::Testing::ScopedRecordingLogger;

// Bounds each wait, so a request that never finishes fails its test instead of hanging the run.
constexpr auto kDeadline = std::chrono::seconds(20);

// The ready states an instance went through, and a wait for Done. The handler shares what it
// records, so a handler still returning on the send's thread never outlives it.
class StateWatch {
public:
    // The record is shared with the handler but the request is held by reference, so the request
    // must outlive the handler's calls.
    explicit StateWatch(XMLHttpRequest& request) {
        request.SetOnreadystatechange([seen = seen_, &request] {
            const auto state = request.ReadyState();
            std::lock_guard lock(seen->mutex);
            seen->states.push_back(state);
            if (state == 4) {
                // A promise can be set once only and a second set_value throws, so one watch
                // serves a single send.
                seen->done.set_value();
            }
        });
    }
    [[nodiscard]] bool WaitDone() {
        return done_.wait_for(kDeadline) == std::future_status::ready;
    }
    [[nodiscard]] std::vector<int> States() const {
        std::lock_guard lock(seen_->mutex);
        return seen_->states;
    }

private:
    struct Seen {
        std::mutex mutex;
        std::vector<int> states;
        std::promise<void> done;
    };
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    // Has to come after seen_, because members are initialized in the order they are declared and
    // this one reads it.
    std::future<void> done_ = seen_->done.get_future();
};

class XMLHttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        XMLHttpRequest::MakeAvailable();
        XMLHttpRequest::SetHttpClientProvider(std::make_shared<PlainClients>());
        XMLHttpRequest::SetLocation(server_.Origin() + "/");
    }
    void TearDown() override {
        // Waits for running sends to end before the client provider is taken away. A test may have
        // disabled requests already, so a second call has to complete as well.
        ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
        XMLHttpRequest::SetHttpClientProvider(nullptr);
    }

    // Opens, sends and waits for Done; returns the states seen after Open.
    std::vector<int> Exchange(XMLHttpRequest& request, const std::string& method,
                              const std::string& url, const std::string& data = "data") {
        // Open comes before the watch, so state 1 isn't recorded: a normal exchange gives {2, 4},
        // not {1, 2, 4}.
        request.Open(method, url);
        StateWatch watch(request);
        request.Send(data);
        EXPECT_TRUE(watch.WaitDone()) << method << " " << url;
        // Takes the handler off, so a request used for another exchange doesn't report its next
        // Open to the old watch, whose promise is already set.
        request.SetOnreadystatechange({});
        return watch.States();
    }

    RecordingServer server_;
};

struct MethodCase {
    const char* method;
    const char* sent;  // null: nothing reaches the server
    int status;
};

TEST_F(XMLHttpRequestTest, MethodsMapExactlyAndOthersEndWith503Unsent) {
    // PATCH goes out as POST. PUT, HEAD and the lowercase "get" match no supported method, so they
    // end with 503 and the server sees nothing.
    const std::vector<MethodCase> cases = {
        {"GET", "GET", 200},      {"POST", "POST", 200}, {"PATCH", "POST", 200},
        {"DELETE", "DELETE", 200}, {"PUT", nullptr, 503}, {"HEAD", nullptr, 503},
        {"get", nullptr, 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The server keeps its record across the cases, so each one is measured against the count
        // before it.
        const auto before = server_.Seen().size();
        const auto request = XMLHttpRequest::Create();
        EXPECT_EQ(request->Status(), 0);
        const auto states = Exchange(*request, c.method, "/m");
        EXPECT_EQ(request->Status(), c.status);
        EXPECT_EQ(request->StatusText(), c.status == 200 ? "Ok" : "ServiceUnavailable");
        // An unsent request skips state 2, since no headers ever came; state 3 isn't reported in
        // either case.
        EXPECT_EQ(states, c.sent ? (std::vector<int>{2, 4}) : (std::vector<int>{4}));
        const auto seen = server_.Seen();
        ASSERT_EQ(seen.size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(seen.back().method, c.sent);
            // Exchange passes "data" for every method, but it reaches the server as a body with
            // POST only; GET and DELETE arrive empty.
            EXPECT_EQ(seen.back().body, std::string(c.sent) == "POST" ? "data" : "");
        }
    }
}

struct TypeCase {
    const char* path;
    bool bytes;
    const char* responseType;
};

TEST_F(XMLHttpRequestTest, TheContentTypeDecidesTextOrBytes) {
    // The part of the path after "/type/" picks the content type of the answer. The body is "body"
    // each time, so only the type decides how it is exposed.
    const std::vector<TypeCase> cases = {
        {"/type/application/json;_charset=utf-8", false, "text"},
        {"/type/text/html", false, "text"},
        {"/type/application/octet-stream", true, "arraybuffer"},
        {"/type/image/png", true, "arraybuffer"},
        {"/type/Audio/ogg", true, "arraybuffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = XMLHttpRequest::Create();
        (void)Exchange(*request, "GET", c.path);
        EXPECT_EQ(request->ResponseType(), c.responseType);
        const auto response = request->Response();
        if (c.bytes) {
            // std::get throws when the variant holds another alternative, so a body of the wrong
            // kind fails the test here.
            EXPECT_EQ(std::get<std::vector<std::uint8_t>>(response),
                      (std::vector<std::uint8_t>{'b', 'o', 'd', 'y'}));
            EXPECT_EQ(request->ResponseText(), "");
        } else {
            EXPECT_EQ(std::get<std::string>(response), "body");
            EXPECT_EQ(request->ResponseText(), "body");
        }
    }

    const auto none = XMLHttpRequest::Create();
    // Without a content type there is nothing to derive a response type from, so the value set by
    // the script stays and the body is left out, though the exchange itself succeeds with 200.
    none->SetResponseType("json");
    EXPECT_EQ(Exchange(*none, "GET", "/type/none"), (std::vector<int>{2, 4}));
    EXPECT_EQ(none->Status(), 200);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(none->Response()));
    EXPECT_EQ(none->ResponseText(), "");
    EXPECT_EQ(none->ResponseType(), "json");
}

TEST_F(XMLHttpRequestTest, HeadersMergeAcrossSendsAndLookUpByExactName) {
    const auto request = XMLHttpRequest::Create();
    request->SetRequestHeader("X-Custom", "first");
    // Setting a name again replaces its value; the server gets "second", not a joined list.
    request->SetRequestHeader("X-Custom", "second");
    request->SetRequestHeader("Content-Type", "application/json");
    (void)Exchange(*request, "POST", "/lang");
    (void)Exchange(*request, "GET", server_.Origin() + "/type/text/html");

    const auto seen = server_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/lang");  // one "/" between the location and the path
    EXPECT_EQ(seen[0].custom, "second");
    // The charset is added to the content type the script gave.
    EXPECT_EQ(seen[0].contentType, "application/json; charset=utf-8");
    // Request headers survive a new Open on the same object, so the second send carries them as
    // well.
    EXPECT_EQ(seen[1].custom, "second");

    EXPECT_EQ(request->GetResponseHeader("Content-Type"), "text/html");
    EXPECT_EQ(request->GetResponseHeader("Content-Language"), "en");
    // Lookup is case-sensitive: the same header in lowercase is not found.
    EXPECT_EQ(request->GetResponseHeader("content-type"), std::nullopt);
    EXPECT_EQ(request->GetAllResponseHeaders(),
              "Content-Language: en\r\nContent-Length: 4\r\nContent-Type: text/html\r\n");
}

// Script commonly sends the next request from the Done handler of the last one.
TEST_F(XMLHttpRequestTest, TheDoneHandlerMaySendAgain) {
    const auto request = XMLHttpRequest::Create();
    auto secondDone = std::make_shared<std::promise<void>>();
    auto arrived = secondDone->get_future();
    auto dones = std::make_shared<std::atomic<int>>(0);  // the object calls copies of its handler
    // Holds a raw pointer because a shared one, stored in the request's own handler, would keep
    // the request alive forever.
    request->SetOnreadystatechange([secondDone, dones, self = request.get()] {
        // Open inside this handler changes the state and so calls the handler again; states other
        // than Done have to return at once.
        if (self->ReadyState() != 4) {
            return;
        }
        if (++*dones == 1) {
            self->Open("GET", "/second");
            // Works only if the first send counts as finished before its Done handler runs;
            // otherwise this would throw "invalid state" and the wait below would run out.
            self->Send("");
        } else {
            secondDone->set_value();
        }
    });
    request->Open("GET", "/first");
    request->Send("");
    ASSERT_EQ(arrived.wait_for(kDeadline), std::future_status::ready);
    request->SetOnreadystatechange({});
    const auto seen = server_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, "/second");
    EXPECT_EQ(request->Status(), 200);
}

TEST_F(XMLHttpRequestTest, SendOutsideOpenedOrDuringASendIsAnInvalidState) {
    const auto request = XMLHttpRequest::Create();
    // Caught by hand because EXPECT_THROW checks the type but not the message.
    try {
        request->Send("");
        ADD_FAILURE() << "Send before Open went through";
    } catch (const plat::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "invalid state");
    }

    auto arrived = server_.HoldArrived();
    request->Open("GET", "/hold");
    StateWatch watch(*request);
    request->Send("");
    // Once the server holds the request, the first send is surely still running when the second is
    // tried.
    ASSERT_EQ(arrived.wait_for(kDeadline), std::future_status::ready);
    EXPECT_THROW(request->Send(""), plat::InvalidOperationException);

    // Disabling ends the held send: the instance is disposed and its call canceled.
    ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
    // A canceled send still reaches Done, so a script waiting for state 4 isn't left hanging.
    ASSERT_TRUE(watch.WaitDone());
    EXPECT_EQ(request->Status(), 503);
    EXPECT_EQ(request->StatusText(), "ServiceUnavailable");
    // The held request is the only one that arrived; the refused Send put nothing on the wire.
    EXPECT_EQ(server_.Seen().size(), 1u);

    try {
        (void)XMLHttpRequest::Create();
        ADD_FAILURE() << "created while unavailable";
    } catch (const plat::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "not available");
    }
}

// Disabling disposes an instance for good: made available again, the kept instance still
// reaches nobody, since its cancellation source is gone.
TEST_F(XMLHttpRequestTest, ADisposedInstanceSendsNoMore) {
    const auto request = XMLHttpRequest::Create();
    ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
    XMLHttpRequest::MakeAvailable();
    const ScopedRecordingLogger logger;
    // Open and Send don't throw on a disposed instance. The send goes straight to Done with 503,
    // as for an unsupported method, and the reason is found in the log alone.
    EXPECT_EQ(Exchange(*request, "GET", "/after"), (std::vector<int>{4}));
    EXPECT_EQ(request->Status(), 503);
    EXPECT_TRUE(server_.Seen().empty());
    bool disposedLogged = false;
    for (const auto& line : logger->Lines()) {
        // The address is logged in the private part of the line, so the text is looked for there
        // and not in the public part.
        disposedLogged |= line.is_private && line.pii.starts_with("url='") &&
                          line.pii.ends_with("ex:The CancellationTokenSource has been disposed.");
    }
    EXPECT_TRUE(disposedLogged);
}

TEST_F(XMLHttpRequestTest, AnUnparsableUrlGoesBackToUnsentAndAThrowingHandlerIsLogged) {
    const ScopedRecordingLogger logger;
    const auto request = XMLHttpRequest::Create();
    int calls = 0;
    request->SetOnreadystatechange([&calls] {
        ++calls;
        // Thrown on every call, yet neither Open below may let it out or lose its state change.
        throw std::runtime_error("handler broke");
    });
    request->Open("GET", "/ok");
    EXPECT_EQ(request->ReadyState(), 1);
    // Has no leading "/" and is no absolute address either, so no request URL can be built from
    // it.
    request->Open("GET", "no url at all");
    EXPECT_EQ(request->ReadyState(), 0);
    EXPECT_EQ(calls, 2);  // Opened, then back to Unsent
    bool failureLogged = false;
    int handlerLines = 0;
    for (const auto& line : logger->Lines()) {
        failureLogged |= line.line.find("Failed url assembley: ") != std::string::npos &&
                         line.line.find(" url:no url at all") != std::string::npos;
        handlerLines += line.is_private && line.pii == "cannot invoke readstatechanged: handler broke";
    }
    EXPECT_TRUE(failureLogged);
    // One line for each of the two calls that threw.
    EXPECT_EQ(handlerLines, 2);
}

TEST_F(XMLHttpRequestTest, TheCookieLoggerListsACookieTheServerSetByLengthOnly) {
    const auto request = XMLHttpRequest::Create();
    (void)Exchange(*request, "GET", "/cookie");
    // Starts after the exchange, so the lines looked at are not mixed with those of the request
    // itself.
    const ScopedRecordingLogger logger;
    CookieLogger().LogCookies(server_.Origin() + "/any");
    bool listed = false;
    for (const auto& line : logger->Lines()) {
        // Checked on every line: the cookie's value must not get into the log, just its length.
        EXPECT_EQ(line.line.find("secret-value"), std::string::npos);
        // "secret-value" has 12 characters; expires stays empty for a cookie without an expiry
        // date.
        listed |= line.line.find("cookies: [session: length=12, expires=] ") != std::string::npos;
    }
    EXPECT_TRUE(listed);
}

TEST(HttpStatusCodeNames, NamesTheMembersAndFallsBackToDigits) {
    EXPECT_EQ(HttpStatusText(200), "Ok");
    EXPECT_EQ(HttpStatusText(226), "IMUsed");
    EXPECT_EQ(HttpStatusText(400), "BadRequest");
    EXPECT_EQ(HttpStatusText(511), "NetworkAuthenticationRequired");
    // 306 and 418 have no name in the table, so the number itself is returned as text.
    EXPECT_EQ(HttpStatusText(306), "306");
    EXPECT_EQ(HttpStatusText(418), "418");
}

}  // namespace
