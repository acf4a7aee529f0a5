/*
 * Tests page loading, recorded element writes, high-contrast notifications and the resource
 * dictionary. The high-contrast flag and the application's resources are shared by the whole
 * process, so the checks on them depend on the state that other code leaves there. The remaining
 * checks use objects of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadNumber.h"
#include "plat/ui/AccessibilitySettings.h"
#include "plat/ui/Grid.h"
#include "plat/ui/Page.h"
#include "plat/ui/Theme.h"

namespace plat::ui {
namespace {

// Keeps the Connect calls in order, so the test can compare ids and targets.
class RecordingPage final : public Page {
public:
    void Connect(std::int32_t connectionId, const std::shared_ptr<DependencyObject>& target) override {
        connected.emplace_back(connectionId, target);
    }
    std::vector<std::pair<std::int32_t, std::shared_ptr<DependencyObject>>> connected;
};

TEST(PageTest, LoadsItsLayoutOnceConnectingEachElementInOrder) {
    RecordingPage page;
    EXPECT_FALSE(page.ContentLoaded());
    // A rejected empty address must leave the page unloaded, so that the real load below can still
    // succeed.
    EXPECT_THROW(page.LoadComponent("", {}), ArgumentException);
    EXPECT_FALSE(page.ContentLoaded());

    const auto root = std::make_shared<Grid>();
    const auto brush = std::make_shared<ImageBrush>();
    EXPECT_TRUE(page.LoadComponent("ms-appx:///Pages/Test.xaml", {{2, root}, {7, brush}}));
    // The second load must be refused without connecting element 3 or replacing the address, which
    // the size and LayoutUri checks below confirm.
    EXPECT_FALSE(page.LoadComponent("ms-appx:///Pages/Other.xaml", {{3, root}}));

    ASSERT_EQ(page.connected.size(), 2u);
    EXPECT_EQ(page.connected[0].first, 2);
    EXPECT_EQ(page.connected[0].second, root);
    EXPECT_EQ(page.connected[1].first, 7);
    // Targets arrive as DependencyObject pointers, so the brush is cast back before comparing.
    EXPECT_EQ(std::dynamic_pointer_cast<ImageBrush>(page.connected[1].second), brush);
    EXPECT_TRUE(page.ContentLoaded());
    EXPECT_EQ(page.LayoutUri(), "ms-appx:///Pages/Test.xaml");
}

TEST(PageTest, ElementsRecordEachWriteWithItsThread) {
    Border border;
    TextBlock text;
    ImageBrush image;
    border.SetBackground(SolidColorBrush{{255, 1, 2, 3}});
    text.SetForeground(SolidColorBrush{{255, 4, 5, 6}});
    text.SetText("hello");
    image.SetImageSource("ms-appx:///Assets/share.png");
    image.SetStretch(Stretch::UniformToFill);

    // The writes above ran on this thread, so each log entry must carry its number, in the order
    // of the calls.
    const auto me = CurrentThreadNumber();
    EXPECT_EQ(border.Writes(), (std::vector<PropertyWrite>{{"Background", me}}));
    EXPECT_EQ(text.Writes(), (std::vector<PropertyWrite>{{"Foreground", me}, {"Text", me}}));
    EXPECT_EQ(image.Writes(), (std::vector<PropertyWrite>{{"ImageSource", me}, {"Stretch", me}}));
    EXPECT_EQ(std::get<SolidColorBrush>(border.Background()).Color, (Color{255, 1, 2, 3}));
    EXPECT_EQ(text.Text(), "hello");
    EXPECT_EQ(image.Stretch(), Stretch::UniformToFill);
}

TEST(AccessibilitySettingsTest, AChangeIsRaisedOnAPoolThreadOnlyWhenTheValueChanges) {
    // Starts from a known value, so that switching to true is a real change. It runs before
    // settings exists and so cannot notify it.
    AccessibilitySettings::SetSystemHighContrast(false);
    AccessibilitySettings settings;
    std::mutex mutex;
    std::vector<std::pair<bool, std::thread::id>> raises;
    TaskCompletionSource<void> first;
    TaskCompletionSource<void> second;
    (void)settings.HighContrastChanged().Add([&] {
        // The pool thread fills raises while the test's thread reads it later, so both take this
        // mutex.
        std::lock_guard lock(mutex);
        raises.emplace_back(settings.HighContrast(), std::this_thread::get_id());
        (raises.size() == 1 ? first : second).SetResult();
    });

    AccessibilitySettings::SetSystemHighContrast(true);
    AccessibilitySettings::SetSystemHighContrast(true);  // no change, no raise
    EXPECT_TRUE(settings.HighContrast());
    // The first raise runs before the second change, so each sees its own value.
    ASSERT_TRUE(first.GetTask().WaitFor(std::chrono::seconds(20)));
    AccessibilitySettings::SetSystemHighContrast(false);
    ASSERT_TRUE(second.GetTask().WaitFor(std::chrono::seconds(20)));

    std::lock_guard lock(mutex);
    // Three calls but two changes: the repeated true must not show up as a third raise.
    ASSERT_EQ(raises.size(), 2u);
    EXPECT_TRUE(raises[0].first);
    EXPECT_FALSE(raises[1].first);
    for (const auto& raise : raises) {
        EXPECT_NE(raise.second, std::this_thread::get_id());
    }
}

TEST(ResourceDictionaryTest, HoldsTheSystemWindowColourAndNamesAMissingKey) {
    ResourceDictionary resources;
    EXPECT_EQ(resources.GetColor("SystemColorWindowColor"), ResourceDictionary::kDefaultSystemWindowColor);
    // SetColor replaces the seeded entry under the same key, and Remove then takes it out
    // entirely, so the lookup that follows must throw.
    resources.SetColor("SystemColorWindowColor", {255, 9, 9, 9});
    EXPECT_EQ(resources.GetColor("SystemColorWindowColor"), (Color{255, 9, 9, 9}));
    EXPECT_TRUE(resources.Remove("SystemColorWindowColor"));
    try {
        (void)resources.GetColor("SystemColorWindowColor");
        // Reached only if the lookup did not throw.
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("\"SystemColorWindowColor\""), std::string::npos);
    }
    // The application's dictionary is a separate object, so the changes made to the local one must
    // not reach it.
    EXPECT_EQ(Application::Current().Resources().TryGetColor("SystemColorWindowColor"),
              ResourceDictionary::kDefaultSystemWindowColor);
}

}  // namespace
}  // namespace plat::ui
