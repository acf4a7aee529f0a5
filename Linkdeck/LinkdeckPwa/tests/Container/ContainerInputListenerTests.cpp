/*
 * Feeds key and tap events to a ContainerInputListener and checks the Shift state it reports. The
 * state comes from the current thread's CoreWindow at the time of each event, not from the key
 * that was pressed. A separate stored flag is changed by its setter alone. The CoreWindow object
 * outlives a single test, so each test resets it when done.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"

namespace LinkdeckPwa::WebObjects::Container {
namespace {

using plat::ui::CoreVirtualKeyStates;
using plat::ui::CoreWindow;
using plat::ui::VirtualKey;

TEST(ContainerInputListenerTest, EveryKeyAndTapReportsTheShiftState) {
    CoreWindow::GetForCurrentThread().Reset();
    auto window = std::make_shared<plat::ui::StackPanel>();
    auto listener = std::make_shared<ContainerInputListener>();
    listener->SetWindowElement(window);
    std::vector<bool> reported;
    (void)listener->ShiftKeyChanged.Add([&](bool down) { reported.push_back(down); });

    // Each row sets the window's Shift state first and then raises one input, so there are six
    // reports, one per row. Pressing A with Shift down reports true, and Locked alone reports
    // false while the value 3 reports true.
    const struct {
        CoreVirtualKeyStates state;
        const char* input;  // "down", "up" or "tap"
        VirtualKey key;
    } steps[] = {
        {CoreVirtualKeyStates::Down, "down", VirtualKey::Shift},
        {CoreVirtualKeyStates::Down, "down", VirtualKey::A},  // typing while Shift is held
        {CoreVirtualKeyStates::Down, "up", VirtualKey::A},
        {CoreVirtualKeyStates::None, "up", VirtualKey::Shift},
        {CoreVirtualKeyStates::Locked, "tap", VirtualKey::None},  // caps-style lock is not held
        {static_cast<CoreVirtualKeyStates>(3), "tap", VirtualKey::None},
    };
    for (const auto& step : steps) {
        CoreWindow::GetForCurrentThread().SetShiftState(step.state);
        if (std::string_view(step.input) == "down") window->RaiseKeyDown(step.key);
        if (std::string_view(step.input) == "up") window->RaiseKeyUp(step.key);
        if (std::string_view(step.input) == "tap") (void)window->RaiseTapped({});
    }
    EXPECT_EQ(reported, (std::vector<bool>{true, true, true, false, false, true}));

    // Two separate ways to silence the listener. Events are switched on again before the element
    // is cleared, so the second key press stays silent because of the detachment alone, and the
    // count remains 6.
    listener->SetIsInvocable(false);
    window->RaiseKeyDown(VirtualKey::Shift);
    listener->SetIsInvocable(true);
    listener->ClearWindowElement();
    window->RaiseKeyDown(VirtualKey::Shift);
    EXPECT_EQ(reported.size(), 6U);
    EXPECT_FALSE(window->KeyDown.HasHandlers());
    CoreWindow::GetForCurrentThread().Reset();
}

TEST(ContainerInputListenerTest, TheStoredStateIsOnlyWhatScriptSet) {
    ContainerInputListener listener;
    EXPECT_FALSE(listener.GetShiftKeyState());
    // Holding Shift in the window does not alter the stored flag; the two are independent.
    CoreWindow::GetForCurrentThread().SetShiftState(CoreVirtualKeyStates::Down);
    EXPECT_FALSE(listener.GetShiftKeyState());
    listener.SetShiftKeyState(true);
    EXPECT_TRUE(listener.GetShiftKeyState());
    CoreWindow::GetForCurrentThread().Reset();
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Container
