/*
 * Checks that messages from the companion end of a pipe arrive in a page as events and resolved
 * promises. A test connects a native object to the app end, and Load offers it to the page under a
 * name and runs the page's script. The script writes notes through external.notify, which the
 * fixture collects. Because pipe work arrives from other threads, RunUntilNotes keeps running the
 * loop until enough notes are there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <plat/ManualLoop.h>
#include <plat/webview/InMemoryWebView.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"
#include "OS/CompanionPipe.h"

// The page's side of the companion's audio messages and focus-assist answers, in a page of the
// in-memory web view that was handed the notifiers.

namespace LinkdeckPwa {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr const char* kPageUrl = "https://app.example/";

class OsPageTest : public ::testing::Test {
protected:
    OsPageTest() {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        static_cast<void>(view_->ScriptNotify.Add(
            [this](const plat::webview::ScriptNotifyEventArgs& args) { notes_.push_back(args.Value); }));
    }

    // The object and the route must be set before navigating, since the script uses the name as
    // soon as it runs. A failed ASSERT leaves only this function; the calling test goes on.
    void Load(const std::string& name, plat::jsengine::NativeObject object, const std::string& script) {
        view_->AddWebAllowedObject(name, std::move(object));
        view_->SetRoute(kPageUrl, plat::webview::Route::Document(script, plat::webview::DocumentKind::Script));
        view_->Navigate(kPageUrl);
        loop_->RunUntilIdle();
        ASSERT_EQ(view_->DocumentUri(), kPageUrl);
        ASSERT_TRUE(view_->PageErrors().empty()) << view_->PageErrors().front();
    }

    // Runs the page's loop until it has written `count` notes; work comes from pipe threads.
    void RunUntilNotes(std::size_t count) {
        // Real time is used here, as the pipe's threads know no manual clock. Running out of time
        // is no failure in itself: the loop just ends, and the caller's check of the notes then
        // fails.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (notes_.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Zero means that nothing was ready, so the thread gives way to the pipe threads
            // instead of spinning.
            if (loop_->RunUntilIdle() == 0) {
                std::this_thread::yield();
            }
        }
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope scope_{loop_};
    std::shared_ptr<plat::webview::InMemoryWebView> view_ =
        plat::webview::InMemoryWebView::Create({nullptr, nullptr, {"LinkdeckPwa"}});
    Testing::CompanionPipe pipe_;
    std::vector<std::string> notes_;
};

TEST_F(OsPageTest, AHeadsetMessageReachesThePagesListener) {
    const auto audio = std::make_shared<WebObjects::OS::AudioStateNotifier>();
    // The pipe is attached before the page loads, so the listener is added to a connected
    // notifier.
    audio->SetPipe(pipe_.AppEnd());
    Load("audio", plat::jsengine::NativeObject::Of(audio),
         "audio.addEventListener('btheadsetplugged', e => external.notify('plugged ' + e.detail[0]));");
    // Not waited on here: the send completes through this thread's loop.
    const auto sent = pipe_.Companion()->SendMessage(
        Testing::Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}, {"value", true}}));
    RunUntilNotes(1);
    EXPECT_THAT(notes_, ElementsAre("plugged true"));
}

TEST_F(OsPageTest, GetDetailedStateResolvesWithTheCompanionsProfile) {
    (void)pipe_.Companion()->MessageReceived().Add([](const plat::ValueSet&, const Brindlewave::Ipc::Respond& respond) {
        (void)respond(Testing::Message({{"Profile", "AlarmsOnly"}, {"ProfileCode", 2}, {"CallsAllowed", false}}));
    });
    const auto provider = std::make_shared<WebObjects::OS::FocusAssistStateProvider>();
    provider->SetPipe(pipe_.AppEnd());
    Load("focus", plat::jsengine::NativeObject::Of(provider),
         "focus.getDetailedState().then(s => external.notify("
         "  [s.profile, s.appAllowed, s.callsAllowed].join(' ')));");
    RunUntilNotes(1);
    // The 2 is the reply's ProfileCode, not its text "AlarmsOnly". The reply says nothing about
    // apps, yet appAllowed reads true, while callsAllowed follows the reply.
    EXPECT_THAT(notes_, ElementsAre("2 true false"));
}

}  // namespace
}  // namespace LinkdeckPwa
