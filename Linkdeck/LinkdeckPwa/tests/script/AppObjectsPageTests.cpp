/*
 * Loads a small script as a page of an in-memory web view, hands it one native object, and checks
 * what the page reports back through external.notify. The fixture collects those notes in order,
 * so a test can compare both their content and their sequence. Everything runs on a manual loop
 * and a manual clock: nothing happens until a test runs the loop, and time stands still unless it
 * is moved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/ManualLoop.h>
#include <plat/webview/InMemoryWebView.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"

// The page's side of the start-up arguments and the suspend handshake, in a page of the
// in-memory web view that was handed the objects.

namespace LinkdeckPwa {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr const char* kPageUrl = "https://app.example/";

class AppObjectsPageTest : public ::testing::Test {
protected:
    AppObjectsPageTest() {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        static_cast<void>(view_->ScriptNotify.Add(
            [this](const plat::webview::ScriptNotifyEventArgs& args) { notes_.push_back(args.Value); }));
    }

    // Returns void because the ASSERT macros inside leave the function with a plain return. The
    // object is added before navigation so that the page's script finds it by name when it runs.
    void Load(const std::string& name, plat::jsengine::NativeObject object, const std::string& script) {
        view_->AddWebAllowedObject(name, std::move(object));
        view_->SetRoute(kPageUrl, plat::webview::Route::Document(script, plat::webview::DocumentKind::Script));
        view_->Navigate(kPageUrl);
        loop_->RunUntilIdle();
        ASSERT_EQ(view_->DocumentUri(), kPageUrl);
        // The streamed text is evaluated only on failure, so front() is not called on an empty
        // list.
        ASSERT_TRUE(view_->PageErrors().empty()) << view_->PageErrors().front();
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope scope_{loop_};
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    // Installed before a test creates its objects, so code that asks for the default clock gets
    // the manual one.
    plat::ScopedDefaultClock defaultClock_{clock_};
    std::shared_ptr<plat::webview::InMemoryWebView> view_ =
        plat::webview::InMemoryWebView::Create({clock_, nullptr, {"LinkdeckPwa"}});
    std::vector<std::string> notes_;
};

// The page starts with got as 'not yet', so an event fired too early would be noted as "loaded
// after not yet". The expected order shows the promise's continuation running before the listener.
TEST_F(AppObjectsPageTest, LoadArgsAsyncResolvesWithTheArgumentsBeforeArgsLoaded) {
    const auto provider = std::make_shared<WebObjects::InitArgsProvider>();
    for (const char* data : {"first", "second"}) {
        auto arg = std::make_shared<WebObjects::InitArgument>();
        arg->SetData(plat::Value(data));
        provider->AddArg(arg);
    }
    Load("initArgs", plat::jsengine::NativeObject::Of(provider),
         "let got = 'not yet';"
         "initArgs.addEventListener('argsloaded', () => external.notify('loaded after ' + got));"
         "initArgs.loadArgsAsync().then(args => {"
         "  got = args.map(a => a.data).join('|'); external.notify('resolved ' + got); });");
    loop_->RunUntilIdle();
    EXPECT_THAT(notes_, ElementsAre("resolved first|second", "loaded after first|second"));
}

TEST_F(AppObjectsPageTest, APageThatAnswersEndsTheShellsSuspensionBeforeTheDeadline) {
    const auto handler = std::make_shared<WebObjects::App::AppSuspendHandler>();
    Load("suspender", plat::jsengine::NativeObject::Of(handler),
         "suspender.addEventListener('suspendingapp', () => {"
         "  external.notify('saving'); suspender.doneSuspending(); });");
    const auto suspension = handler->HandleSuspending(5s, true);
    // The clock is never advanced past the 5 seconds, so completion here can come only from the
    // page's doneSuspending call.
    loop_->RunUntilIdle();
    ASSERT_TRUE(suspension.IsCompletedSuccessfully());
    EXPECT_THAT(notes_, ElementsAre("saving"));
    // No timer left means the deadline was cancelled, not just outrun.
    EXPECT_EQ(clock_->PendingTimers(), 0u);
}

}  // namespace
}  // namespace LinkdeckPwa
