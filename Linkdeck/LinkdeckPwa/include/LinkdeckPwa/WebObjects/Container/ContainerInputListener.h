#pragma once

// Tells script whether Shift is held: the page cannot learn it itself while the native
// overlays hold the input. Every key down, key up and tap of the window element reports the
// core window's Shift state, changed or not. The stored Shift state is script's own: only
// script sets and reads it. UI thread only.

#include <memory>

#include "Common/CommonComponent/ISubscribable.h"
#include "plat/Event.h"
#include "plat/ui/UIElement.h"

namespace LinkdeckPwa::WebObjects::Container {

class ContainerInputListener : public CommonComponent::Subscribable,
                               public std::enable_shared_from_this<ContainerInputListener> {
public:
    void SetWindowElement(std::shared_ptr<plat::ui::UIElement> element);
    void ClearWindowElement();
    void SetShiftKeyState(bool isKeyDown) noexcept { shiftKeyDown_ = isKeyDown; }
    [[nodiscard]] bool GetShiftKeyState() const noexcept { return shiftKeyDown_; }

    plat::Event<bool> ShiftKeyChanged;

private:
    void ReportShiftState();

    std::shared_ptr<plat::ui::UIElement> uiElement_;
    plat::EventToken keyDownToken_;
    plat::EventToken keyUpToken_;
    plat::EventToken tappedToken_;
    bool shiftKeyDown_ = false;
};

}  // namespace LinkdeckPwa::WebObjects::Container
