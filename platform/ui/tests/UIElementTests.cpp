/*
 * Checks the size and margin rules, point translation and key events of UI elements, with
 * StackPanel as the concrete element, and the key and cursor state of CoreWindow. Each element
 * test builds its own panels, so they share no element state. The key test also runs an event
 * loop, because it checks which thread a handler runs on. The window test uses the current
 * thread's window and resets it before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ui/UIElement.h"

namespace plat::ui {
namespace {

TEST(UIElementTest, RefusesNegativeSizesAndMarginsKeepingTheOldValue) {
    StackPanel panel;
    panel.SetWidth(10);
    panel.SetMargin({1, 2, 3, 4});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {-1.0, -0.5, std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(panel.SetWidth(bad), ArgumentException) << bad;
        EXPECT_THROW(panel.SetHeight(bad), ArgumentException) << bad;
        EXPECT_THROW(panel.SetMargin({0, bad, 0, 0}), ArgumentException) << bad;
    }
    // NaN stays out of the loop because the setters differ: a margin refuses it, while SetWidth
    // below accepts it.
    EXPECT_THROW(panel.SetMargin({nan, 0, 0, 0}), ArgumentException);
    EXPECT_EQ(panel.Width(), 10);
    EXPECT_EQ(panel.Margin(), (Thickness{1, 2, 3, 4}));
    panel.SetWidth(nan);  // back to sized by layout
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(panel.Width()));
}

TEST(UIElementTest, PointsAreTranslatedThroughEveryParentsOffset) {
    auto root = std::make_shared<StackPanel>();
    auto middle = std::make_shared<StackPanel>();
    auto leaf = std::make_shared<StackPanel>();
    middle->SetParent(root, {100, 50});
    leaf->SetParent(middle, {10.5, 20.25});
    root->SetParent(nullptr, {0, 0});
    // Offsets add up on the way to the top: x is 1 + 10.5 + 100 = 111.5 and y is 2 + 20.25 + 50 =
    // 72.25. The root's own offset is zero, so a null target and the root give the same point.
    EXPECT_EQ(leaf->TransformPoint({1, 2}, nullptr), (Point{111.5, 72.25}));
    EXPECT_EQ(leaf->TransformPoint({1, 2}, root.get()), (Point{111.5, 72.25}));
    EXPECT_EQ(leaf->TransformPoint({1, 2}, middle.get()), (Point{11.5, 22.25}));
    // Going down to a child subtracts its offset, hence the negative result.
    EXPECT_EQ(middle->TransformPoint({0, 0}, leaf.get()), (Point{-10.5, -20.25}));
    EXPECT_EQ(leaf->Parent(), middle);
}

TEST(UIElementTest, TestControlsRaiseOnTheElementsUiContext) {
    auto ui = EventLoop::Start("ui");
    TaskCompletionSource<std::shared_ptr<StackPanel>> made;
    // The panel is made on the loop's thread but the key is raised from the test's thread, so
    // HasThreadAccess in the handler holds only if the event moved to the loop.
    ui->Post([made] { made.SetResult(std::make_shared<StackPanel>()); });
    const auto panel = made.GetTask().Get();
    TaskCompletionSource<bool> onUi;
    (void)panel->KeyDown.Add([&](const std::shared_ptr<UIElement>&, KeyRoutedEventArgs& args) {
        onUi.SetResult(ui->HasThreadAccess() && args.Key() == VirtualKey::Shift);
    });
    panel->RaiseKeyDown(VirtualKey::Shift);
    auto raised = onUi.GetTask();
    // The bounded wait makes an event that never arrives fail here instead of blocking in Get.
    ASSERT_TRUE(raised.WaitFor(std::chrono::seconds(20)));
    EXPECT_TRUE(raised.Get());
    (void)ui->ShutdownGracefully().Get();
}

TEST(CoreWindowTest, KeepsTheShiftStateAndTheCursor) {
    auto& window = CoreWindow::GetForCurrentThread();
    window.Reset();
    EXPECT_EQ(window.GetKeyState(VirtualKey::Shift), CoreVirtualKeyStates::None);
    window.SetShiftState(CoreVirtualKeyStates::Down);
    EXPECT_EQ(window.GetKeyState(VirtualKey::Shift), CoreVirtualKeyStates::Down);
    EXPECT_EQ(window.GetKeyState(VirtualKey::A), CoreVirtualKeyStates::None);
    window.SetPointerCursor({CoreCursorType::Hand, 0});
    EXPECT_EQ(window.PointerCursor().Type, CoreCursorType::Hand);
    window.Reset();
    EXPECT_EQ(window.PointerCursor(), CoreCursor{});
}

}  // namespace
}  // namespace plat::ui
