/*
 * Keeps an element's layout and input properties under a mutex, converts points between elements,
 * and raises input and drag events. Offsets add up along the parent chain to a position in the
 * window, which TransformPoint uses to express a point relative to another element. The Raise
 * methods go through RaiseOnUi, which calls handlers at once or posts them to the SyncContext
 * captured at construction. Elements must be owned by a shared_ptr, because raising events and
 * walking the parents both call shared_from_this().
 */
#include "plat/ui/UIElement.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "plat/Exception.h"

namespace plat::ui {

namespace {

// Zero is accepted, -1 and infinity throw, and NaN passes, so a caller that cannot take NaN must
// test for it first.
void RequireSize(double value, const char* what) {
    if (std::isnan(value)) return;  // layout decides
    if (value < 0 || std::isinf(value)) {
        throw ArgumentException(std::string(what) + " must be a finite, non-negative number.");
    }
}

}  // namespace

// The stored position is in the source element's own coordinates, and a null relativeTo gives
// window coordinates.
Point TappedRoutedEventArgs::GetPosition(const UIElement* relativeTo) const {
    return source_->TransformPoint(position_, relativeTo);
}

PointerPoint PointerRoutedEventArgs::GetCurrentPoint(const UIElement* relativeTo) const {
    return {source_->TransformPoint(position_, relativeTo), {wheelDelta_}};
}

// The constructing thread's SyncContext becomes the one that events are raised on; without one,
// they are raised on whichever thread calls. NaN marks width and height as unset.
UIElement::UIElement()
    : uiContext_(SyncContext::Current()),
      width_(std::numeric_limits<double>::quiet_NaN()),
      height_(std::numeric_limits<double>::quiet_NaN()) {}

Visibility UIElement::GetVisibility() const {
    std::lock_guard lock(mutex_);
    return visibility_;
}
void UIElement::SetVisibility(Visibility value) {
    std::lock_guard lock(mutex_);
    visibility_ = value;
}
bool UIElement::IsHitTestVisible() const {
    std::lock_guard lock(mutex_);
    return hitTestVisible_;
}
void UIElement::SetIsHitTestVisible(bool value) {
    std::lock_guard lock(mutex_);
    hitTestVisible_ = value;
}
Thickness UIElement::Margin() const {
    std::lock_guard lock(mutex_);
    return margin_;
}
void UIElement::SetMargin(Thickness value) {
    // All four sides are checked before the lock is taken, so a bad margin leaves the old one
    // whole. NaN needs its own test because RequireSize lets it through.
    for (const double side : {value.Left, value.Top, value.Right, value.Bottom}) {
        if (std::isnan(side)) throw ArgumentException("A margin must be a finite, non-negative number.");
        RequireSize(side, "A margin");
    }
    std::lock_guard lock(mutex_);
    margin_ = value;
}
double UIElement::Width() const {
    std::lock_guard lock(mutex_);
    return width_;
}
double UIElement::Height() const {
    std::lock_guard lock(mutex_);
    return height_;
}
void UIElement::SetWidth(double value) {
    RequireSize(value, "A width");
    std::lock_guard lock(mutex_);
    width_ = value;
}
void UIElement::SetHeight(double value) {
    RequireSize(value, "A height");
    std::lock_guard lock(mutex_);
    height_ = value;
}
std::optional<Color> UIElement::BorderBrush() const {
    std::lock_guard lock(mutex_);
    return borderBrush_;
}
void UIElement::SetBorderBrush(std::optional<Color> brush) {
    std::lock_guard lock(mutex_);
    borderBrush_ = brush;
}
Thickness UIElement::BorderThickness() const {
    std::lock_guard lock(mutex_);
    return borderThickness_;
}
void UIElement::SetBorderThickness(Thickness value) {
    std::lock_guard lock(mutex_);
    borderThickness_ = value;
}
bool UIElement::CanDrag() const {
    std::lock_guard lock(mutex_);
    return canDrag_;
}
void UIElement::SetCanDrag(bool value) {
    std::lock_guard lock(mutex_);
    canDrag_ = value;
}

// Null when there is no parent or it has been destroyed, as the link is weak and does not keep the
// parent alive.
std::shared_ptr<UIElement> UIElement::Parent() const {
    std::lock_guard lock(mutex_);
    return parent_.lock();
}

void UIElement::SetParent(const std::shared_ptr<UIElement>& parent, Point offset) {
    std::lock_guard lock(mutex_);
    parent_ = parent;
    offset_ = offset;
}

// Sums the offsets from this element up to the root. An element at (5, 5) inside a parent at (10,
// 20) gives (15, 25).
Point UIElement::WindowOffset() const {
    Point total;
    std::shared_ptr<const UIElement> element = shared_from_this();
    while (element) {
        std::shared_ptr<UIElement> parent;
        {
            // Only one element is locked at a time. The scope ends before element is replaced,
            // since that may release the last reference to the object whose mutex was held.
            std::lock_guard lock(element->mutex_);
            total.X += element->offset_.X;
            total.Y += element->offset_.Y;
            parent = element->parent_.lock();
        }
        element = std::move(parent);
    }
    return total;
}

// Goes through window coordinates: (3, 4) in an element at (15, 25), seen from one at (10, 20),
// becomes (8, 9).
Point UIElement::TransformPoint(Point point, const UIElement* relativeTo) const {
    const auto from = WindowOffset();
    const auto to = relativeTo ? relativeTo->WindowOffset() : Point{};
    return {point.X + from.X - to.X, point.Y + from.Y - to.Y};
}

template <typename EventType, typename Args>
void UIElement::RaiseOnUi(EventType& event, std::shared_ptr<Args> args) {
    auto self = shared_from_this();
    // The event is a member captured by reference, so self is captured too, to keep the element
    // alive until a posted raise has run.
    auto raise = [self, &event, args] {
        // Drag handlers get the shared_ptr, so they can hold the arguments beyond the call; other
        // handlers get the object behind it.
        if constexpr (std::is_same_v<EventType, DragHandler>) {
            event.Raise(self, args);
        } else {
            event.Raise(self, *args);
        }
    };
    if (!uiContext_ || uiContext_->HasThreadAccess()) {
        raise();
    } else {
        uiContext_->Post(std::move(raise));
    }
}

void UIElement::RaiseDragOver(std::shared_ptr<datatransfer::DragEventArgs> args) { RaiseOnUi(DragOver, std::move(args)); }
void UIElement::RaiseDragLeave(std::shared_ptr<datatransfer::DragEventArgs> args) {
    RaiseOnUi(DragLeave, std::move(args));
}
void UIElement::RaiseDrop(std::shared_ptr<datatransfer::DragEventArgs> args) { RaiseOnUi(Drop, std::move(args)); }
void UIElement::RaiseDragStarting(std::shared_ptr<datatransfer::DragStartingEventArgs> args) {
    RaiseOnUi(DragStarting, std::move(args));
}
void UIElement::RaiseDropCompleted(datatransfer::DataPackageOperation result) {
    RaiseOnUi(DropCompleted, std::make_shared<datatransfer::DropCompletedEventArgs>(result));
}
// The caller gets the same object the handlers see. If the event had to be posted, it may come
// back before any handler has run.
std::shared_ptr<TappedRoutedEventArgs> UIElement::RaiseTapped(Point position) {
    auto args = std::make_shared<TappedRoutedEventArgs>(shared_from_this(), position);
    RaiseOnUi(Tapped, args);
    return args;
}
void UIElement::RaisePointerMoved(Point position) {
    RaiseOnUi(PointerMoved, std::make_shared<PointerRoutedEventArgs>(shared_from_this(), position));
}
void UIElement::RaisePointerExited(Point position) {
    RaiseOnUi(PointerExited, std::make_shared<PointerRoutedEventArgs>(shared_from_this(), position));
}
void UIElement::RaisePointerWheelChanged(Point position, std::int32_t delta) {
    RaiseOnUi(PointerWheelChanged, std::make_shared<PointerRoutedEventArgs>(shared_from_this(), position, delta));
}
void UIElement::RaiseKeyDown(VirtualKey key) { RaiseOnUi(KeyDown, std::make_shared<KeyRoutedEventArgs>(key)); }
void UIElement::RaiseKeyUp(VirtualKey key) { RaiseOnUi(KeyUp, std::make_shared<KeyRoutedEventArgs>(key)); }

}  // namespace plat::ui
