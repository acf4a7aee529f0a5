/*
 * Gives tests an in-memory web view whose events become plain strings to compare in order. The
 * constructor registers Beacon and hooks handlers that append to shared logs; Load and Eval start
 * work on the view, then drain the loop so its queued work has run before they return.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/ManualLoop.h>
#include <plat/SyncContext.h>
#include <plat/webview/InMemoryWebView.h>

namespace plat::webview::testing {

// A script-visible native with a method and an event, for the documents' globals.
class Beacon {
public:
    explicit Beacon(std::string name) : name_(std::move(name)) {}
    [[nodiscard]] std::string Name() const { return name_; }
    plat::Event<std::string> Fired;

private:
    std::string name_;
};
void RegisterBeacon();

// A web view on a loop and a clock the test drives, with every event written down.
class WebViewTest : public ::testing::Test {
protected:
    WebViewTest() {
        RegisterBeacon();
        view->NavigationStarting.Add([this](NavigationStartingEventArgs& e) {
            events.push_back("starting " + e.Uri);
            // Set cancelAt before calling Load; the match is exact, and a cancelled navigation
            // still leaves its "starting" entry.
            e.Cancel = e.Uri == cancelAt;
        });
        view->WebResourceRequested.Add([this](WebResourceRequestedEventArgs& e) {
            events.push_back("requested " + e.Request.Uri);
        });
        view->NavigationCompleted.Add([this](const NavigationCompletedEventArgs& e) {
            events.push_back("completed " + e.Uri + " " + (e.IsSuccess ? "true" : "false") + " " +
                             ToString(e.WebErrorStatus));
        });
        view->NavigationFailed.Add([this](const NavigationFailedEventArgs& e) {
            events.push_back("failed " + e.Uri + " " + ToString(e.WebErrorStatus));
        });
        view->ScriptNotify.Add([this](const ScriptNotifyEventArgs& e) { notes.push_back(e.Value); });
    }
    // The handlers capture this and write to logs declared after view, which are destroyed before
    // it, so the fixture's reference goes first.
    ~WebViewTest() override { view.reset(); }

    void Drain() { loop->RunUntilIdle(); }
    void Load(const std::string& uri) {
        view->Navigate(uri);
        Drain();
    }
    std::string Eval(const std::string& text) {
        auto result = view->InvokeScriptAsync("eval", {text});
        // Nothing else here runs the loop, so drain before asking for the result.
        Drain();
        return result.Get();
    }
    static jsengine::NativeObject NewBeacon(const std::string& name) {
        return jsengine::NativeObject::Of(std::make_shared<Beacon>(name));
    }

    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
    // Declaration order matters: the scope needs the loop, and both exist before the view is
    // created.
    SyncContextScope scope{loop};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InMemoryWebView> view = InMemoryWebView::Create({clock, nullptr, {}});
    std::vector<std::string> events;
    std::vector<std::string> notes;
    std::string cancelAt;
};

}  // namespace plat::webview::testing
