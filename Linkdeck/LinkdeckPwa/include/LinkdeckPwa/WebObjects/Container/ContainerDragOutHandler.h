#pragma once

// A phone file shown in the page dragged out onto the desktop. The web view cannot start a
// native drag, so script places an overlay exactly over the draggable item and hands it the
// item's streamed file; while the overlay covers the item it forwards pointer moves, taps,
// wheel turns and exits back to script, and a drag of it offers the streamed file. Coordinates
// are relative to the overlay's grandparent (the page's root), truncated. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Disk/StreamedStorageItemWrapper.h"
#include "plat/Event.h"
#include "plat/ValueSet.h"
#include "plat/ui/UIElement.h"
#include "plat/webview/IWebView.h"

namespace LinkdeckPwa::WebObjects::Container {

class ContainerDragOutHandler : public CommonComponent::Subscribable,
                                public std::enable_shared_from_this<ContainerDragOutHandler> {
public:
    void SetDragOutElement(std::shared_ptr<plat::ui::StackPanel> dragOutElement,
                           std::shared_ptr<plat::webview::IWebView> webView);
    void ClearDragOutElement();
    [[nodiscard]] std::shared_ptr<Disk::StreamedStorageItemWrapper>
    CreateStreamedStorageItemWrapper(std::shared_ptr<Disk::StorageItemWrapper> file) const;
    void UpdateDraggableElement(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height,
                                std::shared_ptr<Disk::StreamedStorageItemWrapper> streamedFile);
    // InvalidOperationException "_dragOutElement was not set" without an overlay.
    void ActivateDragOutElement(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height);
    void DeactivateDragOutElement();
    void DebugShowDraggableBorder(bool shouldShow);

    plat::Event<> DragStarting;
    plat::Event<std::optional<bool>> DropCompleted;
    // {"x": int32, "y": int32}
    plat::Event<plat::ValueSet> ItemTapped;
    plat::Event<plat::ValueSet> PointerMoved;
    plat::Event<> PointerExited;
    plat::Event<std::int32_t> ScrollChanged;

private:
    [[nodiscard]] const plat::ui::UIElement* Grandparent() const;
    void OnDragStarting(plat::datatransfer::DragStartingEventArgs& args);
    void OnDropCompleted(const plat::datatransfer::DropCompletedEventArgs& args);
    void OnTapped(plat::ui::TappedRoutedEventArgs& args);
    void OnPointerMoved(const plat::ui::PointerRoutedEventArgs& args);
    void OnPointerWheelChanged(const plat::ui::PointerRoutedEventArgs& args);
    void OnPointerExited();
    void FocusWebView() const;

    // Held weakly: the page owns its web view, whose script holds this object.
    std::weak_ptr<plat::webview::IWebView> webView_;
    std::shared_ptr<plat::ui::StackPanel> dragOutElement_;
    std::shared_ptr<Disk::StreamedStorageItemWrapper> draggingCandidate_;
    std::shared_ptr<Disk::StreamedStorageItemWrapper> draggedFile_;
    plat::EventToken dragStartingToken_;
    plat::EventToken dropCompletedToken_;
    plat::EventToken tappedToken_;
    plat::EventToken wheelToken_;
    plat::EventToken exitedToken_;
    plat::EventToken movedToken_;
};

}  // namespace LinkdeckPwa::WebObjects::Container
