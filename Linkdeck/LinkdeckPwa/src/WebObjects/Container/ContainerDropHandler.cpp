/*
 * Receives files dragged onto a native panel laid over the web page and hands them to the page as
 * wrappers. Drag-over starts one check of the items per activation, and its answer decides whether
 * a later drop is read or cancelled. Steps that change the panel or the flags are posted to the
 * synchronization context with weak pointers, so they do nothing once the handler is gone. A timer
 * restarted by each drag-over cancels a drag that falls silent. Both a finished read and a
 * cancellation raise DragHandlded, the latter with an empty list.
 */
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "../Disk/UiContext.h"

namespace LinkdeckPwa::WebObjects::Container {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;
using plat::datatransfer::DataPackageOperation;
using plat::datatransfer::StandardDataFormats;
using plat::datatransfer::StorageItemList;

namespace {

// Only files with a file-system path can be handed to the page.
bool IsDroppableFile(const std::shared_ptr<plat::storage::IStorageItem>& item) {
    // The null test must come first, as the others dereference the item. A folder fails on its
    // type, and a file with an empty path fails on the last test.
    return item && item->IsOfType(plat::storage::StorageItemTypes::File) && !item->Path().empty();
}

}  // namespace

// Lets the caller choose the clock that drives the dragging timer. A null clock is refused here,
// because ResetDraggingTimer would otherwise dereference it much later, in the middle of a drag.
std::shared_ptr<ContainerDropHandler> ContainerDropHandler::Create(std::shared_ptr<plat::IClock> clock) {
    if (!clock) throw plat::ArgumentNullException("clock");
    return std::make_shared<ContainerDropHandler>(Disk::RequireSyncContext(), std::move(clock));
}

ContainerDropHandler::ContainerDropHandler() : ContainerDropHandler(Disk::RequireSyncContext(), plat::DefaultClock()) {}

// Queues one of this class's own steps and returns without waiting for it. The weak pointer keeps
// a queued step from prolonging the handler's life. The result of TryPost is dropped, so a refused
// post means the step does not run and the caller is not told.
void ContainerDropHandler::Post(void (ContainerDropHandler::*step)()) {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, step] {
        if (const auto self = weak.lock()) ((*self).*step)();
    });
}

// Detaches the former panel before the tokens are overwritten. The callbacks hold the handler
// weakly, since the handler owns the panel that stores them. A null element just leaves the
// handler detached.
void ContainerDropHandler::SetDropElement(std::shared_ptr<plat::ui::StackPanel> dragInElement) {
    Logger::LogFunction();
    ClearDropElement();
    if (!dragInElement) return;
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    dragLeaveToken_ = dragInElement->DragLeave.Add([weak](const auto&, const auto&) {
        if (const auto self = weak.lock()) self->OnDragLeave();
    });
    dragOverToken_ = dragInElement->DragOver.Add([weak](const auto& sender, const auto& e) {
        if (const auto self = weak.lock()) self->HandleDragOver(sender, e);
    });
    dropToken_ = dragInElement->Drop.Add([weak](const auto&, const auto& e) {
        if (const auto self = weak.lock()) self->HandleDroppedFiles(e);
    });
    dragInElement_ = std::move(dragInElement);
}

// Only the event hooks and the reference go; a visible panel stays visible, so it has to be
// deactivated beforehand if it should disappear. Deactivation is posted and finds no panel if this
// call runs first.
void ContainerDropHandler::ClearDropElement() {
    if (!dragInElement_) return;
    dragInElement_->DragLeave.Remove(dragLeaveToken_);
    dragInElement_->DragOver.Remove(dragOverToken_);
    dragInElement_->Drop.Remove(dropToken_);
    dragInElement_.reset();
}

void ContainerDropHandler::Activate() {
    // A new drag: the previous drag's result must not let this one drop before its own
    // validation arrives.
    canDrop_ = false;
    if (dragInElement_) {
        dragInElement_->SetIsHitTestVisible(true);
        dragInElement_->SetVisibility(plat::ui::Visibility::Visible);
    }
    // Reopens the check, so the next drag-over validates the items of the new drag. The flags are
    // reset even when no panel is set.
    validationHandled_ = false;
}

// Returns before the panel is shown, because the activation is only queued here.
void ContainerDropHandler::ActivateDragDropElement() {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak] {
        if (const auto self = weak.lock()) {
            Logger::Log("Activating container drop element");
            self->Activate();
        }
    });
}

// The panel is moved before it is activated, so it does not appear at its former place first. Only
// left and top replace margins: (0, 0, 5, 5) with left=20 and top=30 becomes (20, 30, 5, 5).
void ContainerDropHandler::ActivateDropElementWithProps(std::int32_t left, std::int32_t top, std::int32_t width,
                                                        std::int32_t height) {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, left, top, width, height] {
        const auto self = weak.lock();
        if (!self) return;
        Logger::Log(fmt::format("Activating container drop element L={0} T={1} W={2} H={3}", left, top, width, height));
        if (const auto& panel = self->dragInElement_) {
            try {
                const auto margin = panel->Margin();
                panel->SetMargin({static_cast<double>(left), static_cast<double>(top), margin.Right, margin.Bottom});
                panel->SetWidth(width);
                panel->SetHeight(height);
            } catch (const plat::Exception& e) {
                // Script asked for an impossible place; the overlay keeps its old one.
                Logger::Log(Brindlewave::UiCommon::level_enum::warn, "ex=" + Brindlewave::Errors::ExceptionUtils::FormatException(e));
            }
        }
        // Runs outside the try block, so the panel is activated even when placing it failed.
        self->Activate();
    });
}

// Withdraws the permission to drop together with the panel, so a later drop needs a new activation
// and a new check.
void ContainerDropHandler::Deactivate() {
    Logger::Log("Deactivating container drop element");
    canDrop_ = false;
    if (dragInElement_) {
        dragInElement_->SetIsHitTestVisible(false);
        dragInElement_->SetVisibility(plat::ui::Visibility::Collapsed);
    }
}

void ContainerDropHandler::DeactivateDragDropElement() { Post(&ContainerDropHandler::Deactivate); }

void ContainerDropHandler::CancelledDrag() { Post(&ContainerDropHandler::CancellationStep); }

// Shared end for a drag cancelled by script, by the timer, by a refused drop or by a failed read.
// Hiding is posted and not done in place, while the event is raised directly. A drop without any
// files also gives an empty list, so listeners cannot tell the two apart by the list.
void ContainerDropHandler::CancellationStep() {
    Logger::Log("Cancelling drag");
    Post(&ContainerDropHandler::Deactivate);
    DelegateExtensions::InvokeConditionally(DragHandlded, *this, StorageItemWrapperList{});
}

void ContainerDropHandler::DebugShowDroppingPanelBorder(bool shouldShow) {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, shouldShow] {
        const auto self = weak.lock();
        // Checked inside the posted step, since the panel may be cleared between the call and its
        // execution.
        if (!self || !self->dragInElement_) return;
        if (shouldShow) {
            self->dragInElement_->SetBorderBrush(plat::ui::Color{255, 255, 0, 0});
            self->dragInElement_->SetBorderThickness({5, 5, 5, 5});
        } else {
            self->dragInElement_->SetBorderBrush(std::nullopt);
        }
    });
}

// The panel's hit-test flag doubles as the drag state: Activate turns it on and Deactivate turns
// it off. Changing that flag elsewhere would also change which validation results are accepted.
bool ContainerDropHandler::IsDragging() const { return dragInElement_ && dragInElement_->IsHitTestVisible(); }

// Runs many times during one drag. The event and the timer restart happen each time, while the
// rest is skipped once validation has begun or when there are no arguments.
void ContainerDropHandler::HandleDragOver(const std::shared_ptr<plat::ui::UIElement>&,
                                          const std::shared_ptr<plat::datatransfer::DragEventArgs>& e) {
    DelegateExtensions::InvokeConditionally(DragOver, *this);
    ResetDraggingTimer();
    if (validationHandled_ || !e) return;
    const auto requested = e->DataView()->RequestedOperation();
    // Accepts provisionally until the check is done: a request for Copy stays Copy, and None
    // becomes Link. Validate changes it to None if an item is unsuitable.
    e->SetAcceptedOperation(requested == DataPackageOperation::None ? DataPackageOperation::Link : requested);
    if (const auto& ui = e->DragUIOverride()) {
        ui->IsCaptionVisible = false;
        ui->IsGlyphVisible = false;
    }
    ValidateItems(e);
}

void ContainerDropHandler::ResetDraggingTimer() {
    Logger::LogFunction();
    draggingTimer_.reset();
    // Dropping the old timer does not recall an elapse it has already posted, so each timer gets a
    // number. If timer 4 has posted and a drag-over then starts timer 5, the late call compares 4
    // with 5 and does nothing.
    const auto generation = ++timerGeneration_;
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    // Copied so that the clock's thread need not lock the handler, which could make that thread
    // its last owner and destroy it there.
    const auto context = syncContext_;
    // The callback runs on the clock's thread: it only hands the elapse to the UI thread,
    // where the timer is owned.
    draggingTimer_ = clock_->CreateTimer(
        [weak, context, generation] {
            (void)context->TryPost([weak, generation] {
                if (const auto self = weak.lock()) self->OnDraggingTimerElapsed(generation);
            });
        },
        std::chrono::duration_cast<plat::Duration>(std::chrono::duration<double, std::milli>(DRAGGING_TIMEOUT_MILLI)));
}

void ContainerDropHandler::OnDraggingTimerElapsed(std::uint64_t generation) {
    Logger::Log("Dragging timer elapsed");
    if (generation != timerGeneration_) return;  // replaced meanwhile: the new timer decides
    draggingTimer_.reset();
    // Called directly, as this method already runs on the posted context.
    CancellationStep();
}

// The lambda shares ownership of the arguments, so they outlive the drag-over callback.
void ContainerDropHandler::ValidateItems(std::shared_ptr<plat::datatransfer::DragEventArgs> e) {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, e] { Validate(weak, e); });
    // Set at once and not when the answer arrives; otherwise each drag-over in between would queue
    // another check.
    validationHandled_ = true;
}

// Takes a weak pointer instead of using the object, because the handler may be destroyed while the
// coroutine waits. Parameters are passed by value so that the coroutine keeps its own copies
// across the wait. Data without storage items, such as plain text, is refused straight away.
plat::FireAndForget ContainerDropHandler::Validate(std::weak_ptr<ContainerDropHandler> weak,
                                                   std::shared_ptr<plat::datatransfer::DragEventArgs> e) {
    const auto view = e->DataView();
    if (!view->Contains(StandardDataFormats::StorageItems)) {
        if (const auto self = weak.lock()) self->DispatchItemsValidated(false);
        co_return;
    }
    // Stays empty if reading fails, which sets a failure apart from a list with no entries. An
    // empty list passes the check below, since all_of is true for an empty range; a failed read
    // does not. One folder among five files refuses the whole drag.
    std::optional<StorageItemList> items;
    try {
        items = co_await view->GetStorageItemsAsync();
    } catch (const std::exception& ex) {
        // The invalid-format failure is what some shell views give; any other failure to read
        // counts the same: the drop is refused.
        Logger::Log(fmt::format("Failed to validate items: {0}", Brindlewave::Errors::ExceptionUtils::FormatException(ex)));
    }
    const bool allItemsValid =
        items && std::all_of(items->begin(), items->end(), [](const auto& item) { return IsDroppableFile(item); });
    if (!allItemsValid) e->SetAcceptedOperation(DataPackageOperation::None);
    if (const auto self = weak.lock()) self->DispatchItemsValidated(allItemsValid);
}

// An answer that arrives after the drag has ended is discarded; it would otherwise set canDrop_
// again after Deactivate had cleared it.
void ContainerDropHandler::DispatchItemsValidated(bool allItemsValid) {
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, allItemsValid] {
        const auto self = weak.lock();
        if (!self || !self->IsDragging()) return;
        self->canDrop_ = allItemsValid;
        DelegateExtensions::InvokeConditionally(self->ItemsValidated, *self, allItemsValid);
    });
}

void ContainerDropHandler::OnDragLeave() {
    Logger::LogFunction();
    DelegateExtensions::InvokeConditionally(DragLeave, *this);
    Post(&ContainerDropHandler::Deactivate);
}

void ContainerDropHandler::HandleDroppedFiles(const std::shared_ptr<plat::datatransfer::DragEventArgs>& e) {
    // Read before Deactivate is posted, since that step clears the flag. A drop that comes before
    // its validation answer is also cancelled, as activation starts with false.
    if (!canDrop_) {
        Logger::Log("_canDrop=false. Cancelling drag");
        Post(&ContainerDropHandler::CancellationStep);
        return;
    }
    Post(&ContainerDropHandler::Deactivate);
    DelegateExtensions::InvokeConditionally(FilesDropped, *this);
    std::weak_ptr<ContainerDropHandler> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, view = e->DataView()] { ReadDroppedFiles(weak, view); });
}

// Collects the dropped files and reports them after the wait, if the handler still exists. Data
// without storage items leads to an empty list.
plat::FireAndForget ContainerDropHandler::ReadDroppedFiles(std::weak_ptr<ContainerDropHandler> weak,
                                                           std::shared_ptr<plat::datatransfer::DataPackageView> view) {
    StorageItemWrapperList files;
    if (view->Contains(StandardDataFormats::StorageItems)) {
        std::optional<StorageItemList> items;
        try {
            items = co_await view->GetStorageItemsAsync();
        } catch (const std::exception& ex) {
            Logger::Log(Brindlewave::UiCommon::level_enum::err,
                        fmt::format("Failed to read dropped items: {0}",
                                    Brindlewave::Errors::ExceptionUtils::FormatException(ex)));
        }
        // A failed read ends as a cancellation, which also hides the panel, and not as an ordinary
        // result.
        if (!items) {
            if (const auto self = weak.lock()) self->CancellationStep();
            co_return;
        }
        for (const auto& item : *items) {
            // The type test is what makes the unchecked cast below valid; null entries and folders
            // are skipped.
            if (!item || !item->IsOfType(plat::storage::StorageItemTypes::File)) continue;
            files.push_back(std::make_shared<Disk::StorageItemWrapper>(
                std::static_pointer_cast<plat::storage::StorageFile>(item)));
        }
    }
    if (const auto self = weak.lock()) DelegateExtensions::InvokeConditionally(self->DragHandlded, *self, files);
}

}  // namespace LinkdeckPwa::WebObjects::Container
