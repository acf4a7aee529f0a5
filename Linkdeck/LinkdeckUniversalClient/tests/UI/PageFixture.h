/*
 * Gives page tests their own window, view, colour strings and UI queue, and puts the process's
 * current ones back afterwards. A test acts on a page, checks what happened at once, then calls
 * DrainUi and checks what had been posted. The colour constants are the parsed form of the strings
 * the constructor stores, so the two must be changed together.
 */
#pragma once

// The window's world for page tests: a fresh window and view, fixed colour resources, and a
// main dispatcher over a UI queue that the test drains (so "posted" and "ran" are apart).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckSession/Resources.h"
#include "plat/ManualLoop.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/CoreDispatcher.h"
#include "plat/ui/Window.h"

namespace LinkdeckUniversalClient::testing {

// Holds the two title bar colours that tell the online look from the offline one.
struct TitleBarPair {
    plat::ui::Color foreground;
    plat::ui::Color background;
    friend bool operator==(const TitleBarPair&, const TitleBarPair&) = default;
};

// Equals "#102030" from the constructor: six digits carry no alpha, which becomes 255.
inline constexpr plat::ui::Color kLoadingBackground{255, 0x10, 0x20, 0x30};
inline constexpr plat::ui::Color kLoadingForeground{255, 0xF0, 0xE0, 0xD0};
inline constexpr TitleBarPair kOnlinePair{{255, 0x44, 0x55, 0x66}, {255, 0x11, 0x22, 0x33}};
inline constexpr TitleBarPair kOfflinePair{{255, 0xAA, 0xBB, 0xCC}, {255, 0x77, 0x88, 0x99}};

class PageFixture : public ::testing::Test {
protected:
    // The window, view, queue and resources are declared before the private members, so they exist
    // when these initialisers install them and keep what was current before.
    PageFixture()
        : resourcesGuard_(resources_),
          previousWindow_(plat::ui::Window::SetCurrent(window_)),
          previousView_(plat::ui::ApplicationView::SetCurrentView(view_)),
          previousDispatcher_(Brindlewave::Threading::MainThreadDispatcher::Dispatcher()) {
        SetFixed("LoadingBackgroundColor", "#102030");
        SetFixed("LoadingForegroundColor", "#F0E0D0");
        SetFixed("TitlebarForeground", "#445566");
        SetFixed("TitlebarBackground", "#112233");
        SetFixed("OfflineTitlebarForeground", "#AABBCC");
        SetFixed("OfflineTitlebarBackground", "#778899");
        // Set in the body, after the initialisers have saved the previous dispatcher.
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
                std::make_shared<plat::ui::CoreDispatcher>(ui_)));
    }
    // The queue is closed first; then the saved dispatcher, view and window return in the reverse
    // order of their replacement.
    ~PageFixture() override {
        ui_->Close();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(previousDispatcher_);
        plat::ui::ApplicationView::SetCurrentView(previousView_);
        plat::ui::Window::SetCurrent(previousWindow_);
    }

    void SetFixed(std::string_view name, std::string_view value) {
        resources_->Set(LinkdeckSession::Resources::kResourcesFixed, name, value);
    }
    // Runs what was posted to the UI queue, as the UI thread.
    void DrainUi() {
        plat::SyncContextScope scope(ui_);
        ui_->RunUntilIdle();
    }
    // A colour that was never written reads as Color{}, so compare against a pair that differs
    // from it.
    [[nodiscard]] TitleBarPair TitleBar() const {
        auto& bar = view_->TitleBar();
        return {bar.Get(plat::ui::TitleBarColor::Foreground).value_or(plat::ui::Color{}),
                bar.Get(plat::ui::TitleBarColor::Background).value_or(plat::ui::Color{})};
    }
    // Needs a log text equal to the whole argument.
    [[nodiscard]] bool Logged(std::string_view text) const {
        const auto texts = log_->Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Matches only the end, for texts whose beginning the test leaves open.
    [[nodiscard]] bool LoggedEnding(std::string_view tail) const {
        const auto texts = log_->Texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.ends_with(tail); });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    const std::shared_ptr<plat::appmodel::InMemoryStringResources> resources_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    const std::shared_ptr<plat::ui::Window> window_ = std::make_shared<plat::ui::Window>();
    const std::shared_ptr<plat::ui::ApplicationView> view_ = std::make_shared<plat::ui::ApplicationView>();
    const std::shared_ptr<plat::ManualLoop> ui_ = plat::ManualLoop::Create();

private:
    // Declared after the resources it installs, so it is undone before they are destroyed.
    plat::appmodel::ScopedStringResources resourcesGuard_;
    std::shared_ptr<plat::ui::Window> previousWindow_;
    std::shared_ptr<plat::ui::ApplicationView> previousView_;
    std::shared_ptr<Brindlewave::Threading::IDispatcher> previousDispatcher_;
};

}  // namespace LinkdeckUniversalClient::testing
