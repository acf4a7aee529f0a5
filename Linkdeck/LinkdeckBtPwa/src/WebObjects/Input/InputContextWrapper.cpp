#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/ui/ApplicationView.h"

namespace LinkdeckBtPwa::WebObjects::Input {
namespace {

using Brindlewave::Swig::input::IInputContext;
using Brindlewave::UiCommon::Logger;

std::int32_t Truncated(double value) { return static_cast<std::int32_t>(std::trunc(value)); }

}  // namespace

InputContextWrapper::InputContext::InputContext() : IInputContext(OverridesOf<InputContext>()) {}

plat::ui::Rect InputContextWrapper::InputContext::SurfaceRect() const {
    const std::lock_guard lock(mutex_);
    return surfaceRect_;
}

void InputContextWrapper::InputContext::SetSurfaceRect(plat::ui::Rect rect) {
    const std::lock_guard lock(mutex_);
    surfaceRect_ = rect;
}

void InputContextWrapper::InputContext::SetMouseUnlocked(std::function<void()> action) {
    const std::lock_guard lock(mutex_);
    mouseUnlocked_ = std::move(action);
}

std::uint16_t InputContextWrapper::InputContext::convertVKCodeToUnicode(std::uint32_t vk) {
    return static_cast<std::uint16_t>(vk & 0xFFFFU);
}

std::uint32_t InputContextWrapper::InputContext::mapVK(eVKCodes ctxVK) {
    return static_cast<std::uint32_t>(ctxVK);
}

std::uint32_t InputContextWrapper::InputContext::mapScan(eScanCodes ctxScan) {
    return static_cast<std::uint32_t>(ctxScan);
}

void InputContextWrapper::InputContext::lockSystemMouse() {}
void InputContextWrapper::InputContext::unlockSystemMouse(std::int32_t) {}
void InputContextWrapper::InputContext::unlockSystemMouse() {}
void InputContextWrapper::InputContext::setCaptureMouseExclusively() {}
void InputContextWrapper::InputContext::releaseCaptureMouseExclusively() {}

std::uint32_t InputContextWrapper::InputContext::getSystemMouseSpeed() { return kSystemMouseSpeed; }

bool InputContextWrapper::InputContext::screenToInputSurface(Point*) { return true; }

bool InputContextWrapper::InputContext::inputSurfaceToScreen(Point*) { return true; }

bool InputContextWrapper::InputContext::getInputSurfaceRectWithinScreen(Rect* rect) {
    if (rect == nullptr) {
        return false;
    }
    const auto surface = SurfaceRect();
    rect->left(Truncated(surface.X));
    rect->top(Truncated(surface.Y));
    rect->right(Truncated(surface.X + surface.Width));
    rect->bottom(Truncated(surface.Y + surface.Height));
    return true;
}

void InputContextWrapper::InputContext::unlockSystemMouse(std::int32_t x, std::int32_t y) {
    std::weak_ptr<InputContext> weak = std::static_pointer_cast<InputContext>(shared_from_this());
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak, x, y] {
            if (auto self = weak.lock()) {
                self->UnlockAt(x, y);
            }
        },
        true);
}

void InputContextWrapper::InputContext::UnlockAt(std::int32_t x, std::int32_t y) {
    std::function<void()> unlocked;
    plat::ui::Rect surface;
    {
        const std::lock_guard lock(mutex_);
        unlocked = mouseUnlocked_;
        surface = surfaceRect_;
    }
    if (unlocked) {
        unlocked();
    }
    const auto view = plat::ui::ApplicationView::GetForCurrentView();
    const auto bounds = view->VisibleBounds();
    const plat::ui::Point point{bounds.X + surface.X + x, bounds.Y + surface.Y + y};
    Logger::Log(fmt::format("win start=({0},{1}),", bounds.X, bounds.Y) +
                    fmt::format("in win surface=({0},{1}) {2}x{3}, ", surface.X, surface.Y,
                                surface.Width, surface.Height) +
                    fmt::format("unlock in surface=({0},{1})", x, y),
                "unlockSystemMouse");
    view->Window().SetPointerPosition(point);
}

InputContextWrapper::InputContextWrapper() { Logger::LogFunction(".ctor"); }

std::shared_ptr<InputContextWrapper> InputContextWrapper::Create() {
    return std::make_shared<InputContextWrapper>();
}

std::shared_ptr<InputContextWrapper> InputContextWrapper::Create(plat::ioc::Resolver&) { return Create(); }

plat::EventToken InputContextWrapper::add_MouseUnlocked(std::function<void()> handler) {
    return _mouseUnlocked.Add(std::move(handler));
}

void InputContextWrapper::remove_MouseUnlocked(plat::EventToken token) { _mouseUnlocked.Remove(token); }

void InputContextWrapper::SendPointerDown(std::int32_t type, std::uint32_t pointerId, std::int32_t x,
                                          std::int32_t y, bool primary) {
    if (auto context = GetInputContext()) {
        context->onPointerDown()->call(static_cast<IInputContext::ePointerType>(type), pointerId, x, y,
                                       primary);
    }
}

void InputContextWrapper::SendPointerUp(std::int32_t type, std::uint32_t pointerId, std::int32_t x,
                                        std::int32_t y, bool primary) {
    if (auto context = GetInputContext()) {
        context->onPointerUp()->call(static_cast<IInputContext::ePointerType>(type), pointerId, x, y,
                                     primary);
    }
}

void InputContextWrapper::SendPointerUpdate(std::int32_t type, std::uint32_t pointerId, std::int32_t x,
                                            std::int32_t y, bool primary) {
    if (auto context = GetInputContext()) {
        context->onPointerUpdate()->call(static_cast<IInputContext::ePointerType>(type), pointerId, x,
                                         y, primary);
    }
}

void InputContextWrapper::SendMouseClickDown(std::int32_t btn, std::int32_t x, std::int32_t y) {
    if (auto context = GetInputContext()) {
        context->onMouseClickDown()->call(static_cast<IInputContext::eMouseButton>(btn), x, y);
    }
}

void InputContextWrapper::SendMouseClickUp(std::int32_t btn, std::int32_t x, std::int32_t y) {
    if (auto context = GetInputContext()) {
        context->onMouseClickUp()->call(static_cast<IInputContext::eMouseButton>(btn), x, y);
    }
}

void InputContextWrapper::SendRelativeMouseMove(std::int32_t dx, std::int32_t dy) {
    if (auto context = GetInputContext()) {
        context->onRelativeMouseMove()->call(dx, dy);
    }
}

void InputContextWrapper::SendRelativeMouseWheel(std::int32_t dz, std::int32_t x, std::int32_t y) {
    if (auto context = GetInputContext()) {
        context->onRelativeMouseWheel()->call(dz, x, y);
    }
}

void InputContextWrapper::SendAbsoluteMouseMove(std::int32_t x, std::int32_t y) {
    if (auto context = GetInputContext()) {
        context->onAbsoluteMouseMove()->call(x, y);
    }
}

void InputContextWrapper::SendKeyDown(std::uint32_t vk, std::uint32_t scan, std::int32_t repeatCount) {
    Logger::LogPrivate(fmt::format("key={0}", vk), "SendKeyDown");
    if (auto context = GetInputContext()) {
        context->onKeyDown()->call(vk, scan, repeatCount);
    }
}

void InputContextWrapper::SendKeyUp(std::uint32_t vk, std::uint32_t scan) {
    Logger::LogPrivate(fmt::format("key={0}", vk), "SendKeyUp");
    if (auto context = GetInputContext()) {
        context->onKeyUp()->call(vk, scan);
    }
}

void InputContextWrapper::SetInputRotation(std::int32_t inputRotation) {
    Logger::Log(fmt::format("input={0}", inputRotation), "SetInputRotation");
    std::shared_ptr<InputContext> context;
    {
        const std::lock_guard lock(_mutex);
        _lastRotation = inputRotation;
        context = _inputContext;
    }
    if (context) {
        context->onRotationChanged()->call(inputRotation);
    }
}

void InputContextWrapper::SetDestinationDimensions(std::int32_t width, std::int32_t height, double scale,
                                                   std::int32_t inset) {
    Logger::Log(fmt::format("width={0}, height={1}, scale={2}, inset={3}", width, height, scale, inset),
                "SetDestinationDimensions");
    std::shared_ptr<InputContext> context;
    {
        const std::lock_guard lock(_mutex);
        _lastDestinationDimensions = {width, height, scale, inset};
        context = _inputContext;
    }
    if (context) {
        context->onLogicalDimensionsChanged()->call(width, height, scale, inset);
    }
}

void InputContextWrapper::SetSourceDimensions(std::int32_t left, std::int32_t top, std::int32_t width,
                                              std::int32_t height) {
    Logger::Log(fmt::format("width={0}, height={1}", width, height), "SetSourceDimensions");
    const plat::ui::Rect rect{static_cast<double>(left), static_cast<double>(top),
                              static_cast<double>(width), static_cast<double>(height)};
    std::shared_ptr<InputContext> context;
    {
        const std::lock_guard lock(_mutex);
        _lastSourceDimensions = rect;
        context = _inputContext;
    }
    if (context) {
        context->SetSurfaceRect(rect);
    }
}

void InputContextWrapper::ResetWrapped() {
    auto context = IInputContext::Make<InputContext>();
    std::weak_ptr<InputContextWrapper> weak = weak_from_this();
    context->SetMouseUnlocked([weak] {
        if (auto self = weak.lock()) {
            self->_mouseUnlocked.Raise();
        }
    });
    const std::lock_guard lock(_mutex);
    context->SetSurfaceRect(_lastSourceDimensions);
    _inputContext = std::move(context);
}

void InputContextWrapper::ResendDimensions() {
    DestinationDimensions dimensions;
    std::int32_t rotation = 0;
    {
        const std::lock_guard lock(_mutex);
        dimensions = _lastDestinationDimensions;
        rotation = _lastRotation;
    }
    if (dimensions.width > 0) {
        SetDestinationDimensions(dimensions.width, dimensions.height, dimensions.scale, dimensions.inset);
        SetInputRotation(rotation);
    }
}

std::shared_ptr<InputContextWrapper::InputContext> InputContextWrapper::GetInputContext() const {
    const std::lock_guard lock(_mutex);
    return _inputContext;
}

DestinationDimensions InputContextWrapper::LastDestinationDimensions() const {
    const std::lock_guard lock(_mutex);
    return _lastDestinationDimensions;
}

}  // namespace LinkdeckBtPwa::WebObjects::Input
