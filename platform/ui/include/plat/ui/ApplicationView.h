#pragma once

// The window's view, its title bar and its window. The view belongs to the UI thread; this
// stand-in keeps the colours a caller sets, the visible bounds a test sets and the pointer
// positions the program asks for, each write with the thread it came from.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plat/Task.h"
#include "plat/ui/Color.h"
#include "plat/ui/CoreWindow.h"
#include "plat/ui/Geometry.h"

namespace plat::ui {

// The title bar's twelve colours.
enum class TitleBarColor {
    Background,
    Foreground,
    InactiveBackground,
    InactiveForeground,
    ButtonBackground,
    ButtonForeground,
    ButtonHoverBackground,
    ButtonHoverForeground,
    ButtonPressedBackground,
    ButtonPressedForeground,
    ButtonInactiveBackground,
    ButtonInactiveForeground,
};
inline constexpr std::size_t kTitleBarColorCount = 12;

struct TitleBarWrite {
    TitleBarColor Which = TitleBarColor::Background;
    std::optional<Color> Value;
    std::int32_t Thread = 0;  // plat::CurrentThreadNumber() of the writer
    friend bool operator==(const TitleBarWrite&, const TitleBarWrite&) = default;
};

// Thread-safe, so a test can read what the UI thread wrote.
class ApplicationViewTitleBar {
public:
    [[nodiscard]] std::optional<Color> Get(TitleBarColor which) const;
    // Null restores the system's colour.
    void Set(TitleBarColor which, std::optional<Color> value);
    [[nodiscard]] std::vector<TitleBarWrite> Writes() const;

private:
    mutable std::mutex mutex_;
    std::array<std::optional<Color>, kTitleBarColorCount> colors_{};
    std::vector<TitleBarWrite> writes_;
};

class ApplicationView {
public:
    // The process's one window view (this app has a single window).
    [[nodiscard]] static std::shared_ptr<ApplicationView> GetForCurrentView();
    // A fresh view for the scope of a test; returns the one it replaced.
    static std::shared_ptr<ApplicationView> SetCurrentView(std::shared_ptr<ApplicationView> view);

    [[nodiscard]] ApplicationViewTitleBar& TitleBar() noexcept { return titleBar_; }
    [[nodiscard]] CoreWindow& Window() noexcept { return window_; }

    // The part of the window the app's content may use, in screen units; empty at the origin
    // until a test sets it.
    [[nodiscard]] Rect VisibleBounds() const;
    void SetVisibleBounds(Rect bounds);

    // Asks the host to close the window; answers whether it closed. Without a host's handler
    // there is nothing to close: false.
    [[nodiscard]] Task<bool> TryConsolidateAsync();
    using ConsolidationHandler = std::function<Task<bool>()>;
    // Host control: what a consolidation does (null: nothing).
    void SetConsolidationHandler(ConsolidationHandler handler);

private:
    ApplicationViewTitleBar titleBar_;
    CoreWindow window_;
    mutable std::mutex boundsMutex_;  // guards the bounds and the handler
    Rect visibleBounds_;
    ConsolidationHandler consolidate_;
};

}  // namespace plat::ui
