#pragma once

// Files dropped from the desktop onto the window. The web view does not hand native file
// drags to the page, so the host page carries an overlay panel that script switches on over
// its drop zone; this object listens to the overlay's drag events, validates what is dragged,
// tells script, reads the dropped files and hands them over as wrappers.
//
// Lives on the UI thread: made there (it captures the current SyncContext, else
// InvalidOperationException), and every member is called there. The drag timer's callback
// arrives on the clock's thread and only posts. Script events go through the subscribable
// flag: while IsInvocable is false none is delivered, but the overlay and validation still run.

#include <cstdint>
#include <memory>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/ui/UIElement.h"

namespace LinkdeckPwa::WebObjects::Container {

using StorageItemWrapperList = std::vector<std::shared_ptr<Disk::StorageItemWrapper>>;

class ContainerDropHandler : public CommonComponent::Subscribable,
                             public std::enable_shared_from_this<ContainerDropHandler> {
public:
    static constexpr double DRAGGING_TIMEOUT_MILLI = 1000.0;
    static constexpr std::int32_t INVALID_FORMATETC_STRUCTURE = static_cast<std::int32_t>(0x80040064);

    // On the UI thread; the drag timer comes from `clock`.
    [[nodiscard]] static std::shared_ptr<ContainerDropHandler> Create(
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    void SetDropElement(std::shared_ptr<plat::ui::StackPanel> dragInElement);
    void ClearDropElement();
    void ActivateDragDropElement();
    void ActivateDropElementWithProps(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void DeactivateDragDropElement();
    void CancelledDrag();
    void DebugShowDroppingPanelBorder(bool shouldShow);
    void ResetDraggingTimer();
    void ValidateItems(std::shared_ptr<plat::datatransfer::DragEventArgs> e);
    void DispatchItemsValidated(bool allItemsValid);
    void HandleDragOver(const std::shared_ptr<plat::ui::UIElement>& sender,
                        const std::shared_ptr<plat::datatransfer::DragEventArgs>& e);
    [[nodiscard]] bool ValidationHandled() const noexcept { return validationHandled_; }

    plat::Event<StorageItemWrapperList> DragHandlded;
    plat::Event<> FilesDropped;
    plat::Event<bool> ItemsValidated;
    plat::Event<> DragOver;
    plat::Event<> DragLeave;

    // On the UI thread, with the process's clock (script's `new`).
    ContainerDropHandler();
    ContainerDropHandler(std::shared_ptr<plat::SyncContext> syncContext, std::shared_ptr<plat::IClock> clock)
        : syncContext_(std::move(syncContext)), clock_(std::move(clock)) {}

private:
    // Runs `step` on the UI thread later, if this object still lives.
    void Post(void (ContainerDropHandler::*step)());
    void Activate();
    void Deactivate();
    void CancellationStep();
    void OnDragLeave();
    void HandleDroppedFiles(const std::shared_ptr<plat::datatransfer::DragEventArgs>& e);
    void OnDraggingTimerElapsed(std::uint64_t generation);
    [[nodiscard]] bool IsDragging() const;
    static plat::FireAndForget Validate(std::weak_ptr<ContainerDropHandler> weak,
                                        std::shared_ptr<plat::datatransfer::DragEventArgs> e);
    static plat::FireAndForget ReadDroppedFiles(std::weak_ptr<ContainerDropHandler> weak,
                                                std::shared_ptr<plat::datatransfer::DataPackageView> view);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    const std::shared_ptr<plat::IClock> clock_;
    // UI thread only.
    bool validationHandled_ = false;
    bool canDrop_ = false;
    std::shared_ptr<plat::ui::StackPanel> dragInElement_;
    plat::EventToken dragLeaveToken_;
    plat::EventToken dragOverToken_;
    plat::EventToken dropToken_;
    std::unique_ptr<plat::ITimer> draggingTimer_;
    // Which timer is the current one: an elapse of a replaced timer does nothing.
    std::uint64_t timerGeneration_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::Container
