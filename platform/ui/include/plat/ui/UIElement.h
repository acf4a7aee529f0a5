#pragma once

// Elements of the window: a base `UIElement` with the layout values the app sets on its
// overlays and the input events they receive, and `StackPanel`. There is no renderer here:
// an element keeps its values, knows its parent and its offset inside the parent (set by the
// test, standing for layout), and raises its events when a test control says so.
//
// Values are read and written under a lock from any thread. The test controls `Raise…` run
// the handlers on the element's UI context (the context current where it was made): inline
// when called there, else posted. Handlers therefore always run on the UI thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/datatransfer/DragDrop.h"
#include "plat/ui/Color.h"
#include "plat/ui/CoreWindow.h"
#include "plat/ui/DependencyObject.h"
#include "plat/ui/Geometry.h"

namespace plat::ui {

enum class Visibility : std::int32_t { Visible = 0, Collapsed = 1 };

struct Thickness {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend bool operator==(const Thickness&, const Thickness&) = default;
};

class UIElement;

// A tap, at a point given in the coordinates of the element that was tapped.
class TappedRoutedEventArgs {
public:
    TappedRoutedEventArgs(std::shared_ptr<const UIElement> source, Point position)
        : source_(std::move(source)), position_(position) {}
    // The position relative to `relativeTo`; null means the window.
    [[nodiscard]] Point GetPosition(const UIElement* relativeTo) const;
    [[nodiscard]] bool Handled() const noexcept { return handled_; }
    void SetHandled(bool handled) noexcept { handled_ = handled; }

private:
    std::shared_ptr<const UIElement> source_;
    Point position_;
    bool handled_ = false;
};

struct PointerPointProperties {
    std::int32_t MouseWheelDelta = 0;
};

struct PointerPoint {
    plat::ui::Point Position;
    PointerPointProperties Properties;
};

// A pointer move, exit or wheel turn, at a point in the receiving element's coordinates.
class PointerRoutedEventArgs {
public:
    PointerRoutedEventArgs(std::shared_ptr<const UIElement> source, Point position, std::int32_t wheelDelta = 0)
        : source_(std::move(source)), position_(position), wheelDelta_(wheelDelta) {}
    // The current point relative to `relativeTo`; null means the window.
    [[nodiscard]] PointerPoint GetCurrentPoint(const UIElement* relativeTo) const;
    [[nodiscard]] bool Handled() const noexcept { return handled_; }
    void SetHandled(bool handled) noexcept { handled_ = handled; }

private:
    std::shared_ptr<const UIElement> source_;
    Point position_;
    std::int32_t wheelDelta_;
    bool handled_ = false;
};

class KeyRoutedEventArgs {
public:
    explicit KeyRoutedEventArgs(VirtualKey key) : key_(key) {}
    [[nodiscard]] VirtualKey Key() const noexcept { return key_; }

private:
    VirtualKey key_;
};

class UIElement : public DependencyObject, public std::enable_shared_from_this<UIElement> {
public:
    // Drag arguments are shared: a handler may settle the accepted operation on a later turn.
    using DragHandler = Event<const std::shared_ptr<UIElement>&, const std::shared_ptr<datatransfer::DragEventArgs>&>;

    UIElement();

    [[nodiscard]] Visibility GetVisibility() const;
    void SetVisibility(Visibility value);
    [[nodiscard]] bool IsHitTestVisible() const;
    void SetIsHitTestVisible(bool value);
    [[nodiscard]] Thickness Margin() const;
    // A negative or non-finite side: ArgumentException.
    void SetMargin(Thickness value);
    // NaN (the default) means sized by layout.
    [[nodiscard]] double Width() const;
    [[nodiscard]] double Height() const;
    // Negative: ArgumentException.
    void SetWidth(double value);
    void SetHeight(double value);
    // No brush means no border is drawn.
    [[nodiscard]] std::optional<Color> BorderBrush() const;
    void SetBorderBrush(std::optional<Color> brush);
    [[nodiscard]] Thickness BorderThickness() const;
    void SetBorderThickness(Thickness value);
    [[nodiscard]] bool CanDrag() const;
    void SetCanDrag(bool value);

    // The visual parent, or null for the window's root.
    [[nodiscard]] std::shared_ptr<UIElement> Parent() const;
    // Makes this element a child of `parent`, placed at `offset` in the parent's coordinates.
    void SetParent(const std::shared_ptr<UIElement>& parent, Point offset = {});
    // The element's top-left corner in window coordinates.
    [[nodiscard]] Point WindowOffset() const;
    // A point given in this element's coordinates, in `relativeTo`'s (null: the window's).
    [[nodiscard]] Point TransformPoint(Point point, const UIElement* relativeTo) const;

    DragHandler DragOver;
    DragHandler DragLeave;
    DragHandler Drop;
    Event<const std::shared_ptr<UIElement>&, datatransfer::DragStartingEventArgs&> DragStarting;
    Event<const std::shared_ptr<UIElement>&, datatransfer::DropCompletedEventArgs&> DropCompleted;
    Event<const std::shared_ptr<UIElement>&, TappedRoutedEventArgs&> Tapped;
    Event<const std::shared_ptr<UIElement>&, PointerRoutedEventArgs&> PointerMoved;
    Event<const std::shared_ptr<UIElement>&, PointerRoutedEventArgs&> PointerExited;
    Event<const std::shared_ptr<UIElement>&, PointerRoutedEventArgs&> PointerWheelChanged;
    Event<const std::shared_ptr<UIElement>&, KeyRoutedEventArgs&> KeyDown;
    Event<const std::shared_ptr<UIElement>&, KeyRoutedEventArgs&> KeyUp;

    // Test controls, from any thread: each runs the handlers on the element's UI context
    // with the given arguments (shared, so the test reads what the handlers set once they ran).
    void RaiseDragOver(std::shared_ptr<datatransfer::DragEventArgs> args);
    void RaiseDragLeave(std::shared_ptr<datatransfer::DragEventArgs> args);
    void RaiseDrop(std::shared_ptr<datatransfer::DragEventArgs> args);
    void RaiseDragStarting(std::shared_ptr<datatransfer::DragStartingEventArgs> args);
    void RaiseDropCompleted(datatransfer::DataPackageOperation result);
    // `position` in this element's coordinates.
    std::shared_ptr<TappedRoutedEventArgs> RaiseTapped(Point position);
    void RaisePointerMoved(Point position);
    void RaisePointerExited(Point position);
    void RaisePointerWheelChanged(Point position, std::int32_t delta);
    void RaiseKeyDown(VirtualKey key);
    void RaiseKeyUp(VirtualKey key);

private:
    template <typename EventType, typename Args>
    void RaiseOnUi(EventType& event, std::shared_ptr<Args> args);

    mutable std::mutex mutex_;
    std::shared_ptr<SyncContext> uiContext_;
    Visibility visibility_ = Visibility::Visible;
    bool hitTestVisible_ = true;
    Thickness margin_;
    double width_;
    double height_;
    std::optional<Color> borderBrush_;
    Thickness borderThickness_;
    bool canDrag_ = false;
    std::weak_ptr<UIElement> parent_;
    Point offset_;
};

// A panel that stacks its children; here only its element behaviour matters.
class StackPanel final : public UIElement {};

}  // namespace plat::ui
