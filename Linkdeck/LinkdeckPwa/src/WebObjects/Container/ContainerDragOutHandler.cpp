/*
 * Lays a native panel over an item of the web page so that the item can be dragged out as a file,
 * and passes the panel's input back as events. Attaching a panel hooks its events; updating the
 * draggable element then stores a candidate file and moves the panel into place. When a drag
 * starts, the candidate becomes the dragged file and goes into the data package, and the drop
 * result is later judged against it. Leaving the panel or completing a drop hides it and restores
 * the arrow cursor.
 */
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::Container {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;
using plat::datatransfer::DataPackageOperation;

namespace {

// The casts cut off the fraction, so a pointer at (12.9, 40.2) is reported as x=12, y=40.
plat::ValueSet Coordinates(plat::ui::Point position) {
    plat::ValueSet cor;
    cor.Insert("x", plat::Value(static_cast<std::int32_t>(position.X)));
    cor.Insert("y", plat::Value(static_cast<std::int32_t>(position.Y)));
    return cor;
}

}  // namespace

// Replaces any earlier panel. The old handlers are removed first, because their tokens are about
// to be overwritten and could not be removed afterwards. A null element leaves the handler
// detached, though the web view has been replaced by then. The web view is held weakly, so this
// object does not keep it alive.
void ContainerDragOutHandler::SetDragOutElement(
    std::shared_ptr<plat::ui::StackPanel> dragOutElement,
    std::shared_ptr<plat::webview::IWebView> webView) {
    Logger::LogFunction();
    ClearDragOutElement();
    webView_ = std::move(webView);
    if (!dragOutElement) return;
    // The panel stores these callbacks and this object owns the panel, so a strong capture would
    // form a cycle that keeps both alive. The weak pointer works only if the handler itself is
    // owned by a shared_ptr.
    std::weak_ptr<ContainerDragOutHandler> weak = weak_from_this();
    dragStartingToken_ = dragOutElement->DragStarting.Add([weak](const auto&, auto& args) {
        if (const auto self = weak.lock()) self->OnDragStarting(args);
    });
    dropCompletedToken_ = dragOutElement->DropCompleted.Add([weak](const auto&, auto& args) {
        if (const auto self = weak.lock()) self->OnDropCompleted(args);
    });
    tappedToken_ = dragOutElement->Tapped.Add([weak](const auto&, auto& args) {
        if (const auto self = weak.lock()) self->OnTapped(args);
    });
    wheelToken_ = dragOutElement->PointerWheelChanged.Add([weak](const auto&, auto& args) {
        if (const auto self = weak.lock()) self->OnPointerWheelChanged(args);
    });
    exitedToken_ = dragOutElement->PointerExited.Add([weak](const auto&, auto&) {
        if (const auto self = weak.lock()) self->OnPointerExited();
    });
    movedToken_ = dragOutElement->PointerMoved.Add([weak](const auto&, auto& args) {
        if (const auto self = weak.lock()) self->OnPointerMoved(args);
    });
    dragOutElement->SetCanDrag(true);
    // The move comes last because the lines above still use the parameter.
    dragOutElement_ = std::move(dragOutElement);
}

// A repeated call does nothing, since the pointer is reset at the end. Only the handlers and the
// drag ability are taken away: the panel's visibility, the cursor and the candidate file stay as
// they are.
void ContainerDragOutHandler::ClearDragOutElement() {
    if (!dragOutElement_) return;
    Logger::LogFunction();
    dragOutElement_->DragStarting.Remove(dragStartingToken_);
    dragOutElement_->DropCompleted.Remove(dropCompletedToken_);
    dragOutElement_->Tapped.Remove(tappedToken_);
    dragOutElement_->PointerWheelChanged.Remove(wheelToken_);
    dragOutElement_->PointerExited.Remove(exitedToken_);
    dragOutElement_->PointerMoved.Remove(movedToken_);
    dragOutElement_->SetCanDrag(false);
    dragOutElement_.reset();
}

std::shared_ptr<Disk::StreamedStorageItemWrapper>
ContainerDragOutHandler::CreateStreamedStorageItemWrapper(
    std::shared_ptr<Disk::StorageItemWrapper> file) const {
    return Disk::StreamedStorageItemWrapper::CreateStreamedStorageItemWrapper(std::move(file));
}

// The candidate is stored before the panel is shown, so a drag begun on the new position finds the
// matching file. A null file is accepted: the panel still appears, but a drag from it carries no
// storage items. Without a panel the activation throws, after the candidate has already changed.
void ContainerDragOutHandler::UpdateDraggableElement(
    std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
    std::shared_ptr<Disk::StreamedStorageItemWrapper> streamedFile) {
    Logger::LogFunction();
    draggingCandidate_ = std::move(streamedFile);
    ActivateDragOutElement(left, top, width, height);
}

void ContainerDragOutHandler::ActivateDragOutElement(std::int32_t left, std::int32_t top,
                                                     std::int32_t width, std::int32_t height) {
    Logger::LogPrivate(fmt::format("Activating container drag out element x={0} y={1} w={2} h={3}",
                                   left, top, width, height));
    // Placing needs a panel, so a call before SetDragOutElement or after ClearDragOutElement
    // throws, whereas deactivation tolerates a missing one.
    if (!dragOutElement_) throw plat::InvalidOperationException("_dragOutElement was not set");
    // The panel is positioned through its left and top margins, and the other two are carried
    // over. With a margin of (0, 0, 8, 8), left=100 and top=50 give (100, 50, 8, 8).
    const auto margin = dragOutElement_->Margin();
    dragOutElement_->SetMargin(
        {static_cast<double>(left), static_cast<double>(top), margin.Right, margin.Bottom});
    dragOutElement_->SetWidth(width);
    dragOutElement_->SetHeight(height);
    dragOutElement_->SetIsHitTestVisible(true);
    dragOutElement_->SetVisibility(plat::ui::Visibility::Visible);
    // The cursor belongs to the window and not to the panel, so it stays a hand until
    // DeactivateDragOutElement sets the arrow again.
    plat::ui::CoreWindow::GetForCurrentThread().SetPointerCursor(
        {plat::ui::CoreCursorType::Hand, 0});
}

// The cursor is reset even without a panel, so a hand left over from a panel that was cleared
// while active can still be undone. The candidate file is kept.
void ContainerDragOutHandler::DeactivateDragOutElement() {
    Logger::LogFunction();
    if (dragOutElement_) {
        dragOutElement_->SetIsHitTestVisible(false);
        dragOutElement_->SetVisibility(plat::ui::Visibility::Collapsed);
    }
    plat::ui::CoreWindow::GetForCurrentThread().SetPointerCursor(
        {plat::ui::CoreCursorType::Arrow, 0});
}

void ContainerDragOutHandler::DebugShowDraggableBorder(bool shouldShow) {
    if (!dragOutElement_) return;
    if (shouldShow) {
        dragOutElement_->SetBorderBrush(plat::ui::Color{255, 255, 0, 0});
        dragOutElement_->SetBorderThickness({5, 5, 5, 5});
    } else {
        // Only the brush is removed; the thickness of 5 set earlier stays on the panel.
        dragOutElement_->SetBorderBrush(std::nullopt);
    }
}

// Positions are measured against this ancestor because the panel itself moves with each
// activation, so coordinates relative to it would mean something different each time. The result
// is null when there is no panel or either ancestor is missing.
const plat::ui::UIElement* ContainerDragOutHandler::Grandparent() const {
    const auto parent = dragOutElement_ ? dragOutElement_->Parent() : nullptr;
    const auto grandparent = parent ? parent->Parent() : nullptr;
    // Elements live as long as the page's tree; the pointer is used within this call only.
    return grandparent.get();
}

void ContainerDragOutHandler::FocusWebView() const {
    if (const auto webView = webView_.lock()) (void)webView->Focus(plat::webview::FocusState::Pointer);
}

void ContainerDragOutHandler::OnPointerMoved(const plat::ui::PointerRoutedEventArgs& args) {
    // Moves arrive in quick succession, so the position is not computed when nobody listens.
    if (!PointerMoved.HasHandlers()) return;
    const auto position = args.GetCurrentPoint(Grandparent()).Position;
    DelegateExtensions::InvokeConditionally(PointerMoved, *this, Coordinates(position));
}

void ContainerDragOutHandler::OnTapped(plat::ui::TappedRoutedEventArgs& args) {
    const auto position = args.GetPosition(Grandparent());
    Logger::Log(fmt::format("position=({0},{1})", position.X, position.Y));
    DelegateExtensions::InvokeConditionally(ItemTapped, *this, Coordinates(position));
    FocusWebView();
    args.SetHandled(false);  // the tap goes on to the page
}

// The element passed to GetCurrentPoint affects only the position, which is not used here. Focus
// goes to the web view before listeners hear of the scroll.
void ContainerDragOutHandler::OnPointerWheelChanged(const plat::ui::PointerRoutedEventArgs& args) {
    const auto delta = args.GetCurrentPoint(dragOutElement_.get()).Properties.MouseWheelDelta;
    FocusWebView();
    Logger::Log(fmt::format("delta={0}", delta));
    DelegateExtensions::InvokeConditionally(ScrollChanged, *this, delta);
}

// Hiding comes before the event, so a listener that places the panel again is not undone by this
// method.
void ContainerDragOutHandler::OnPointerExited() {
    DeactivateDragOutElement();
    DelegateExtensions::InvokeConditionally(PointerExited, *this);
}

void ContainerDragOutHandler::OnDragStarting(plat::datatransfer::DragStartingEventArgs& args) {
    Logger::LogFunction();
    // The deferral keeps the platform from going on with the drag until Complete is called, which
    // must therefore come after the data package is filled.
    const auto deferral = args.GetDeferral();
    // Listeners run before the candidate is read.
    DelegateExtensions::InvokeConditionally(DragStarting, *this);
    args.Data().SetRequestedOperation(DataPackageOperation::Copy);
    Logger::Log(fmt::format("candidate file is null={0}", draggingCandidate_ ? "False" : "True"));
    if (draggingCandidate_) {
        // The file is requested before validity and content are read. If it is invalid or yields
        // no streamable file, the drag still starts, but with no storage items.
        draggingCandidate_->InvokeRequestFile();
        // A separate reference is kept for the drop, so a candidate replaced during the drag does
        // not change which file gets judged.
        draggedFile_ = draggingCandidate_;
        if (draggingCandidate_->IsValid()) {
            if (const auto file = draggingCandidate_->StreamableFile())
                args.Data().SetStorageItems({file}, false);
        }
    }
    deferral->Complete();
}

// Works out the outcome from the file's own flag and the platform's result. A file marked as
// success with result Copy gives true; the same file with None, meaning no target took it, gives
// false.
void ContainerDragOutHandler::OnDropCompleted(
    const plat::datatransfer::DropCompletedEventArgs& args) {
    const auto result = args.DropResult();
    // Tested first because MarkAsSuccess may be called only on an existing file; without one the
    // log shows an empty value.
    const bool hasFile = draggedFile_ != nullptr;
    const bool markAsSuccess = hasFile && draggedFile_->MarkAsSuccess();
    Logger::Log(fmt::format("MarkAsSuccess={0} result={1}", hasFile ? (markAsSuccess ? "True" : "False") : "",
                            static_cast<std::uint32_t>(result)));
    // No file at stake counts as a success.
    const bool success = !hasFile || (markAsSuccess && result != DataPackageOperation::None);
    DelegateExtensions::InvokeConditionally(DropCompleted, *this, std::optional<bool>(success));
    DeactivateDragOutElement();
    FocusWebView();
}

}  // namespace LinkdeckPwa::WebObjects::Container
