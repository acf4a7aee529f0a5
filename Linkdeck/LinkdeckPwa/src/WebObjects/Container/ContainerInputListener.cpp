/*
 * Tells listeners whether Shift is held, reading the key state at each key press, key release or
 * tap on one watched element. ShiftKeyChanged is raised each time, even if the state is the same
 * as before.
 */
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects::Container {

using Brindlewave::UiCommon::Logger;

void ContainerInputListener::SetWindowElement(std::shared_ptr<plat::ui::UIElement> element) {
    Logger::LogFunction();
    ClearWindowElement();
    if (!element) return;
    std::weak_ptr<ContainerInputListener> weak = weak_from_this();
    // One callback serves all three events because it ignores their arguments and asks the window
    // instead. A tap thus also picks up a Shift press that happened while another element had the
    // focus.
    const auto report = [weak](const auto&, const auto&) {
        if (const auto self = weak.lock()) self->ReportShiftState();
    };
    keyDownToken_ = element->KeyDown.Add(report);
    keyUpToken_ = element->KeyUp.Add(report);
    tappedToken_ = element->Tapped.Add(report);
    uiElement_ = std::move(element);
}

void ContainerInputListener::ClearWindowElement() {
    if (!uiElement_) return;
    uiElement_->KeyDown.Remove(keyDownToken_);
    uiElement_->KeyUp.Remove(keyUpToken_);
    uiElement_->Tapped.Remove(tappedToken_);
    uiElement_.reset();
}

void ContainerInputListener::ReportShiftState() {
    const auto state = plat::ui::CoreWindow::GetForCurrentThread().GetKeyState(plat::ui::VirtualKey::Shift);
    Logger::Log(fmt::format("shiftKeyState={0}", static_cast<std::uint32_t>(state)));
    // The state is a set of flags, so the Down bit is masked out; comparing for equality would
    // miss a key that is both held and toggled.
    const bool keyDown =
        (static_cast<std::uint32_t>(state) & static_cast<std::uint32_t>(plat::ui::CoreVirtualKeyStates::Down)) != 0;
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(ShiftKeyChanged, *this, keyDown);
}

}  // namespace LinkdeckPwa::WebObjects::Container
