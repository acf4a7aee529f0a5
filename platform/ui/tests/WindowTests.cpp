/*
 * Checks that window events fire only on a real change, and that close requests and consolidation
 * report false until a handler says otherwise. The window raises its events inside the setter, so
 * the recorded lists are compared without waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plat/ui/ApplicationView.h"
#include "plat/ui/SystemNavigationManagerPreview.h"
#include "plat/ui/Window.h"

namespace plat::ui {
namespace {

TEST(Window, SizeChangedOnlyWhenTheSizeChanges) {
    Window window;
    std::vector<double> widths;
    window.SizeChanged.Add([&](const WindowSizeChangedEventArgs& args) { widths.push_back(args.Width); });
    window.SetBounds({0, 0, 800, 600});
    window.SetBounds({10, 20, 800, 600});  // moved, same size
    window.SetBounds({10, 20, 1024, 600});
    // Three calls give two events: the first size counts as a change, and the move to {10, 20}
    // keeps 800 by 600.
    EXPECT_EQ(widths, (std::vector<double>{800, 1024}));
    EXPECT_EQ(window.Bounds(), (Rect{10, 20, 1024, 600}));

    EXPECT_NE(window.GetCoreWindow(), nullptr);
    window.SetPresent(false);
    EXPECT_EQ(window.GetCoreWindow(), nullptr);
}

TEST(Window, ContentChangedOnlyForAnotherElement) {
    Window window;
    std::vector<std::shared_ptr<UIElement>> shown;
    window.ContentChanged.Add([&](const std::shared_ptr<UIElement>& content) {
        EXPECT_EQ(window.Content(), content);  // raised after the change, outside the lock
        shown.push_back(content);
    });
    const auto first = std::make_shared<UIElement>();
    const auto second = std::make_shared<UIElement>();
    window.SetContent(first);
    // Setting the same element again adds no entry, while clearing to null below counts as a
    // change and is reported as null.
    window.SetContent(first);
    window.SetContent(second);
    window.SetContent(nullptr);
    EXPECT_EQ(shown, (std::vector<std::shared_ptr<UIElement>>{first, second, nullptr}));
}

TEST(SystemNavigationManagerPreview, CloseRequestWithoutHandlersIsNotHandled) {
    SystemNavigationManagerPreview manager;
    EXPECT_FALSE(manager.RaiseCloseRequested().Get());
    manager.CloseRequested.Add([](const SystemNavigationManagerPreview::CloseRequestedArgs& args) {
        // The handler writes to the args that the raise reads back, which turns the result from
        // false to true.
        args->SetHandled(true);
    });
    EXPECT_TRUE(manager.RaiseCloseRequested().Get());
}

TEST(ApplicationView, ConsolidationWithoutAHostClosesNothing) {
    ApplicationView view;
    EXPECT_FALSE(view.TryConsolidateAsync().Get());
    // FromResult gives a finished task, so Get returns the handler's answer at once.
    view.SetConsolidationHandler([] { return FromResult(true); });
    EXPECT_TRUE(view.TryConsolidateAsync().Get());
}

}  // namespace
}  // namespace plat::ui
