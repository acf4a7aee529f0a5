/*
 * Holds the current window of the process and that window's content, bounds and visibility. State
 * changes happen under mutex_, and the events are raised after its release, so a handler can read
 * the window back without blocking.
 */
#include "plat/ui/Window.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"
#include "plat/ui/ApplicationView.h"

namespace plat::ui {
namespace {

AtomicSharedPtr<Window>& Slot() {
    static auto& slot = *new AtomicSharedPtr<Window>(std::make_shared<Window>());
    return slot;
}

}  // namespace

std::shared_ptr<Window> Window::Current() { return Slot().load(); }

std::shared_ptr<Window> Window::SetCurrent(std::shared_ptr<Window> window) {
    if (!window) {
        window = std::make_shared<Window>();
    }
    return Slot().exchange(std::move(window));
}

// Null while the window is marked as not present. Otherwise this is the current ApplicationView's
// window, not one stored here.
ui::CoreWindow* Window::GetCoreWindow() const {
    return HasCoreWindow() ? &CoreWindow::GetForCurrentThread() : nullptr;
}

bool Window::HasCoreWindow() const {
    std::lock_guard lock(mutex_);
    return present_;
}

std::shared_ptr<UIElement> Window::Content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

void Window::SetContent(std::shared_ptr<UIElement> content) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same element again raises nothing.
        if (content_ == content) {
            return;
        }
        content_ = content;
    }
    ContentChanged.Raise(content);
}

Rect Window::Bounds() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

void Window::SetBounds(Rect bounds) {
    bool resized = false;
    {
        std::lock_guard lock(mutex_);
        // A move alone raises nothing: going from 800 by 600 at (0, 0) to the same size at (50,
        // 50) only stores the new bounds.
        resized = bounds.Width != bounds_.Width || bounds.Height != bounds_.Height;
        bounds_ = bounds;
    }
    if (resized) {
        SizeChanged.Raise(WindowSizeChangedEventArgs{bounds.Width, bounds.Height});
    }
}

bool Window::Visible() const {
    std::lock_guard lock(mutex_);
    return visible_;
}

void Window::SetVisible(bool visible) {
    std::lock_guard lock(mutex_);
    visible_ = visible;
}

void Window::SetPresent(bool present) {
    std::lock_guard lock(mutex_);
    present_ = present;
}

}  // namespace plat::ui
