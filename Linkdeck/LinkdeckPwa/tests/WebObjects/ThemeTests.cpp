/*
 * Checks that theme changes are applied and reported on the UI loop, even when they are requested
 * from another thread. The manager fixture creates the theme manager on its loop, and the tests
 * then give it a grid and wait for the tasks it returns. The grid and its brush record each write
 * with its thread, which makes order and thread visible. The second fixture does the same for the
 * system theme provider, whose change event can be switched off. InitAppTheme has to come before
 * an acrylic background is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <plat/Exception.h>
#include <plat/ThreadNumber.h>
#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>
#include <plat/ui/Grid.h>
#include <plat/ui/Theme.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/OS/SystemThemeProvider.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;

template <typename T>
T Finish(const plat::Task<T>& task) {
    // Throws on a timeout instead of only recording a failure, so the test ends here and doesn't
    // go on to Get.
    if (!task.WaitFor(20s)) {
        throw std::runtime_error("the task did not finish");
    }
    return task.Get();
}

// Turns a failed task into its message. Only platform exceptions are caught, so the timeout error
// from Finish still ends the test.
std::string FailureOf(const plat::Task<bool>& task) {
    try {
        (void)Finish(task);
    } catch (const plat::Exception& e) {
        return e.Message();
    }
    return "no failure";
}

class AppThemeManagerTest : public ::testing::Test {
protected:
    AppThemeManagerTest() {
        manager_ = Testing::RunOn(*ui_, [] { return App::AppThemeManager::CreateAppThemeManager(nullptr); });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    // Declared after the loop it refers to, so it is also torn down before that loop.
    Testing::ScopedMainDispatcher main_{*ui_};
    std::shared_ptr<App::AppThemeManager> manager_;
    std::shared_ptr<plat::ui::Grid> grid_ = std::make_shared<plat::ui::Grid>();
};

TEST_F(AppThemeManagerTest, AnAcrylicBackgroundAfterInitPaintsTheGrid) {
    manager_->InitAppTheme(grid_);
    EXPECT_TRUE(Finish(manager_->SetAcrylicBackground("#FF202020", 0.8)));

    const auto brush = std::get<std::shared_ptr<plat::ui::AcrylicBrush>>(grid_->Background());
    // The first pair of hex digits is the alpha: FF gives 255, and each 20 gives 32. Tint and
    // fallback both receive this colour.
    const plat::ui::Color grey{255, 32, 32, 32};
    EXPECT_EQ(brush->BackgroundSource(), plat::ui::AcrylicBackgroundSource::HostBackdrop);
    EXPECT_EQ(brush->TintColor(), grey);
    EXPECT_EQ(brush->FallbackColor(), grey);
    EXPECT_DOUBLE_EQ(brush->TintOpacity(), 0.8);
    // The thread number is taken on the loop, as the recorded writes have to match that thread and
    // not the one running the test.
    const auto uiThread = Testing::RunOn(*ui_, [] { return plat::CurrentThreadNumber(); });
    std::vector<std::string> order;
    for (const auto& write : brush->Writes()) {
        order.push_back(write.Property);
        EXPECT_EQ(write.Thread, uiThread);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"BackgroundSource", "TintColor", "FallbackColor", "TintOpacity"}));
    EXPECT_EQ(grid_->Writes().at(0).Thread, uiThread);
    EXPECT_EQ(log_->Texts(), (std::vector<std::string>{"SetAcrylicBackground() colorHex=#FF202020 tintOpacity=0.8",
                                                       "SetAcrylicBackground() Done"}));
}

TEST_F(AppThemeManagerTest, BeforeInitOrWithABadColourOnlyTheAcrylicCallFails) {
    // The missing grid is reported through the returned task, so the call itself doesn't throw.
    EXPECT_EQ(FailureOf(manager_->SetAcrylicBackground("#FF202020", 0.8)), "InitAppTheme was not called");
    manager_->InitAppTheme(grid_);
    EXPECT_THROW((void)Finish(manager_->SetAcrylicBackground("#nothex", 0.5)), plat::FormatException);
    // A background that was never set holds the empty alternative, which shows that the bad colour
    // left the grid untouched.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(grid_->Background()));
    // The title bar call reports success even for a bad colour, so its task says nothing about
    // whether the colours were applied. The flush lets work queued on the loop run while the
    // fixture is still alive.
    EXPECT_TRUE(Finish(manager_->SetTitleBarTheme("#nothex", "#000000", "#111111")));
    Testing::Flush(*ui_);
}

TEST_F(AppThemeManagerTest, TheContainerBuildsItWithTheResourceProvider) {
    // The resource provider is passed as an argument by name, since it isn't registered. The
    // container ends with this lambda, so the manager has to keep working without it.
    const auto built = Testing::RunOn(*ui_, [] {
        plat::ioc::Container container;
        container.Register(plat::ioc::Component<App::AppThemeManager>().LifestyleTransient());
        const auto resources = std::make_shared<ResourceProvider>("r", "rf", "rfl", "rflf");
        return container.Resolve<App::AppThemeManager>(plat::ioc::Arguments().Add("resourceProvider", resources));
    });
    ASSERT_NE(built, nullptr);
    built->InitAppTheme(grid_);
    EXPECT_TRUE(Finish(built->SetAcrylicBackground("#000000", 0.5)));
}

class SystemThemeProviderTest : public ::testing::Test {
protected:
    SystemThemeProviderTest() {
        provider_ = Testing::RunOn(*ui_, [] { return std::make_shared<OS::SystemThemeProvider>(); });
    }
    ~SystemThemeProviderTest() override {
        // The provider is released on the loop it was created on. The requested theme belongs to
        // the whole application, so it is set back to Light for later tests.
        Testing::RunOn(*ui_, [this] { provider_.reset(); });
        plat::ui::Application::Current().SetRequestedTheme(plat::ui::ApplicationTheme::Light);
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<OS::SystemThemeProvider> provider_;
};

TEST_F(SystemThemeProviderTest, AChangeIsRaisedOnTheUiLoopWhileInvocable) {
    plat::ui::Application::Current().SetRequestedTheme(plat::ui::ApplicationTheme::Dark);
    EXPECT_TRUE(provider_->IsDarkTheme());
    std::vector<bool> heard;
    (void)provider_->add_ThemeChanged([&](bool dark) {
        EXPECT_TRUE(ui_->HasThreadAccess());
        heard.push_back(dark);
    });
    // The report carries no theme, so the value the handler hears is the Dark that was requested
    // above.
    plat::ui::ThemeListener::ReportChange();
    Testing::Flush(*ui_);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_TRUE(provider_->IsDarkTheme()) << "the event changes nothing";

    // Switching events off stops the raise but not the listening: the handler stays at one call
    // while the log line appears a second time.
    provider_->SetIsInvocable(false);
    plat::ui::ThemeListener::ReportChange();
    Testing::Flush(*ui_);
    EXPECT_EQ(heard.size(), 1U);
    const auto texts = log_->Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Listerner_ThemeChanged() new theme=True"), 2);
}

TEST(ThemeListenerTest, NeedsASyncContext) {
    // The test thread has no synchronization context, so the constructor itself must throw.
    EXPECT_THROW(plat::ui::ThemeListener listener, plat::InvalidOperationException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
