#pragma once

// The app's one window: whether it has a core window (it has none in a process that runs only
// for background work, or once it was closed), its content, its bounds and their changes.
// The application host decides whether the window is present.
//
// Threads: every member is safe from any thread; SizeChanged and ContentChanged are raised on
// the thread that set the new bounds or content (the host's UI thread), outside the lock.

#include <memory>
#include <mutex>

#include "plat/Event.h"
#include "plat/ui/CoreWindow.h"
#include "plat/ui/Geometry.h"
#include "plat/ui/UIElement.h"

namespace plat::ui {

struct WindowSizeChangedEventArgs {
    double Width = 0;
    double Height = 0;
};

class Window {
public:
    // The process's window (present unless the host said otherwise).
    [[nodiscard]] static std::shared_ptr<Window> Current();
    // Installs `window` (null: a fresh one) and returns the one it replaced.
    static std::shared_ptr<Window> SetCurrent(std::shared_ptr<Window> window);

    // The window of the current view, or null while the window is not present.
    [[nodiscard]] ui::CoreWindow* GetCoreWindow() const;
    [[nodiscard]] bool HasCoreWindow() const;

    [[nodiscard]] std::shared_ptr<UIElement> Content() const;
    // Raises ContentChanged when the content is another element.
    void SetContent(std::shared_ptr<UIElement> content);
    // What the window shows now (null: nothing).
    Event<const std::shared_ptr<UIElement>&> ContentChanged;

    [[nodiscard]] Rect Bounds() const;
    // Raises SizeChanged when the size differs.
    void SetBounds(Rect bounds);

    Event<const WindowSizeChangedEventArgs&> SizeChanged;

    // Whether the window is in front of the user (true unless the host said otherwise).
    [[nodiscard]] bool Visible() const;

    // Host controls: whether the process has its window, and whether it is in front.
    void SetPresent(bool present);
    void SetVisible(bool visible);

private:
    mutable std::mutex mutex_;
    bool present_ = true;
    bool visible_ = true;
    std::shared_ptr<UIElement> content_;
    Rect bounds_;
};

}  // namespace plat::ui
