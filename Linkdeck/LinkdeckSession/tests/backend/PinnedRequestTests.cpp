#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"
#include "PinningScene.h"

// The background script's request object over the pinned clients, as the session hands them
// to it: only a server whose verified chain holds a packaged authority answers.

namespace {

using Brindlewave::Testing::ScopedRecordingLogger;
using LinkdeckPwa::WebObjects::Networking::XMLHttpRequest;
using LinkdeckSession::Backend::CertificatesProvider;
using LinkdeckSession::Backend::PinningHandler;
using LinkdeckSession::Backend::SafeHttpClientProvider;
using namespace LinkdeckSession::Backend::Testing;

struct RequestCase {
    const char* name;
    const char* chain;
    const char* key;
    const char* base;  // null: the server's own origin
    int status;
    const char* responseText;
};

TEST(PinnedXMLHttpRequest, AnswersOnlyThroughAPinnedChain) {
    const std::vector<RequestCase> cases = {
        {"pinned chain", "chain.pem", "leaf.key", nullptr, 200, "pinned"},
        {"unrelated chain with the pinned root appended", "other-chain-with-root.pem",
         "other-leaf.key", nullptr, 503, ""},
        {"another host", "other-chain.pem", "other-leaf.key", "https://app.example.com", 200,
         "pinned"},
    };
    const PinningScene scene;
    XMLHttpRequest::MakeAvailable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedRecordingLogger logger;
        const ChainServer server(kTls / c.chain, kTls / c.key, "pinned");
        const auto handler = std::make_shared<PinningHandler>(
            std::make_shared<CertificatesProvider>(), c.base ? c.base : server.Origin());
        XMLHttpRequest::SetHttpClientProvider(std::make_shared<SafeHttpClientProvider>(
            handler, plat::net::HttpBaseProtocolFilter::Options{scene.TrustFile()}));
        const auto request = XMLHttpRequest::Create();
        std::promise<void> done;
        request->SetOnreadystatechange([&done, &request] {
            if (request->ReadyState() == 4) {
                done.set_value();
            }
        });
        request->Open("GET", server.Origin() + "/api");
        request->Send("");
        ASSERT_EQ(done.get_future().wait_for(kDeadline), std::future_status::ready);
        request->SetOnreadystatechange({});
        EXPECT_EQ(request->Status(), c.status);
        EXPECT_EQ(request->ResponseText(), c.responseText);
        EXPECT_EQ(AnyPrivateLineHas(*logger, "REJECTED"), c.status != 200);
    }
    ASSERT_TRUE(XMLHttpRequest::MakeUnavailable().WaitFor(kDeadline));
    XMLHttpRequest::SetHttpClientProvider(nullptr);
}

}  // namespace
