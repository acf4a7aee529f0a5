#include "CoreSwigUwp/input/IInputContext.h"

namespace Brindlewave::Swig::input {

IInputContext::Point::Point()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext_Point__SWIG_0>(), true) {}
IInputContext::Point::Point(std::int32_t x, std::int32_t y)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext_Point__SWIG_1>(x, y), true) {}
IInputContext::Rect::Rect()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext_Rect__SWIG_0>(), true) {}
IInputContext::Rect::Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext_Rect__SWIG_1>(left, top, right, bottom),
                 true) {}

#define CONTEXT_FIELD(Cls, field)                                                   \
    std::int32_t IInputContext::Cls::field() const {                                \
        return InputPINVOKE::Invoke<rows::IInputContext_##Cls##_##field##_get>(CPtr()); \
    }                                                                               \
    void IInputContext::Cls::field(std::int32_t value) {                            \
        InputPINVOKE::Invoke<rows::IInputContext_##Cls##_##field##_set>(CPtr(), value); \
    }
CONTEXT_FIELD(Point, x)
CONTEXT_FIELD(Point, y)
CONTEXT_FIELD(Rect, left)
CONTEXT_FIELD(Rect, top)
CONTEXT_FIELD(Rect, right)
CONTEXT_FIELD(Rect, bottom)
#undef CONTEXT_FIELD

IInputContext::IInputContext()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext>(), true) {
    director_.ConnectTo(CPtr(), false);
}

IInputContext::IInputContext(Overrides overrides)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputContext>(), true), overrides_(overrides) {}

IInputContext::~IInputContext() {
    DisposeNoThrow();
}

void IInputContext::ConnectSlots() {
    std::weak_ptr<IInputContext> weak = weak_from_this();
    // Each slot call holds the object for the override; a context already gone answers 0.
    const auto plain = [weak](void (IInputContext::*op)()) {
        return [weak, op] {
            if (const auto self = weak.lock()) {
                ((*self).*op)();
            }
        };
    };
    const auto point = [weak](bool (IInputContext::*op)(Point*)) {
        return [weak, op](void* handle) -> std::int32_t {
            Point lent(handle, false);
            const auto self = weak.lock();
            return self && ((*self).*op)(handle == nullptr ? nullptr : &lent) ? 1 : 0;
        };
    };
    if (overrides_[0]) {
        director_.Bind<0>([weak](std::uint32_t vk) -> std::uint16_t {
            const auto self = weak.lock();
            return self ? self->convertVKCodeToUnicode(vk) : 0;
        });
    }
    if (overrides_[1]) {
        director_.Bind<1>([weak](std::int32_t ctxVK) -> std::uint32_t {
            const auto self = weak.lock();
            return self ? self->mapVK(static_cast<eVKCodes>(ctxVK)) : 0;
        });
    }
    if (overrides_[2]) {
        director_.Bind<2>([weak](std::int32_t ctxScan) -> std::uint32_t {
            const auto self = weak.lock();
            return self ? self->mapScan(static_cast<eScanCodes>(ctxScan)) : 0;
        });
    }
    if (overrides_[3]) {
        director_.Bind<3>(plain(&IInputContext::lockSystemMouse));
    }
    if (overrides_[4]) {
        director_.Bind<4>([weak](std::int32_t x, std::int32_t y) {
            if (const auto self = weak.lock()) {
                self->unlockSystemMouse(x, y);
            }
        });
    }
    if (overrides_[5]) {
        director_.Bind<5>([weak](std::int32_t x) {
            if (const auto self = weak.lock()) {
                self->unlockSystemMouse(x);
            }
        });
    }
    if (overrides_[6]) {
        director_.Bind<6>(
            plain(static_cast<void (IInputContext::*)()>(&IInputContext::unlockSystemMouse)));
    }
    if (overrides_[7]) {
        director_.Bind<7>([weak]() -> std::uint32_t {
            const auto self = weak.lock();
            return self ? self->getSystemMouseSpeed() : 0;
        });
    }
    if (overrides_[8]) {
        director_.Bind<8>(point(&IInputContext::screenToInputSurface));
    }
    if (overrides_[9]) {
        director_.Bind<9>(point(&IInputContext::inputSurfaceToScreen));
    }
    if (overrides_[10]) {
        director_.Bind<10>([weak](void* handle) -> std::int32_t {
            Rect lent(handle, false);
            const auto self = weak.lock();
            return self && self->getInputSurfaceRectWithinScreen(handle == nullptr ? nullptr
                                                                                   : &lent)
                       ? 1
                       : 0;
        });
    }
    if (overrides_[11]) {
        director_.Bind<11>(plain(&IInputContext::setCaptureMouseExclusively));
    }
    if (overrides_[12]) {
        director_.Bind<12>(plain(&IInputContext::releaseCaptureMouseExclusively));
    }
    std::lock_guard lock(Mutex());
    director_.ConnectTo(CPtr());
}

std::uint16_t IInputContext::convertVKCodeToUnicode(std::uint32_t vk) {
    return InputPINVOKE::Invoke<rows::IInputContext_convertVKCodeToUnicode>(CPtr(), vk);
}
std::uint32_t IInputContext::mapVK(eVKCodes ctxVK) {
    return InputPINVOKE::Invoke<rows::IInputContext_mapVK>(CPtr(),
                                                           static_cast<std::int32_t>(ctxVK));
}
std::uint32_t IInputContext::mapScan(eScanCodes ctxScan) {
    return InputPINVOKE::Invoke<rows::IInputContext_mapScan>(CPtr(),
                                                             static_cast<std::int32_t>(ctxScan));
}
void IInputContext::lockSystemMouse() {
    InputPINVOKE::Invoke<rows::IInputContext_lockSystemMouse>(CPtr());
}
void IInputContext::unlockSystemMouse(std::int32_t x, std::int32_t y) {
    InputPINVOKE::Invoke<rows::IInputContext_unlockSystemMouse__SWIG_0>(CPtr(), x, y);
}
void IInputContext::unlockSystemMouse(std::int32_t x) {
    InputPINVOKE::Invoke<rows::IInputContext_unlockSystemMouse__SWIG_1>(CPtr(), x);
}
void IInputContext::unlockSystemMouse() {
    InputPINVOKE::Invoke<rows::IInputContext_unlockSystemMouse__SWIG_2>(CPtr());
}
std::uint32_t IInputContext::getSystemMouseSpeed() {
    return InputPINVOKE::Invoke<rows::IInputContext_getSystemMouseSpeed>(CPtr());
}
bool IInputContext::screenToInputSurface(Point* point) {
    return InputPINVOKE::InvokeBool<rows::IInputContext_screenToInputSurface>(
        CPtr(), ProxyBase::getCPtr(point));
}
bool IInputContext::inputSurfaceToScreen(Point* point) {
    return InputPINVOKE::InvokeBool<rows::IInputContext_inputSurfaceToScreen>(
        CPtr(), ProxyBase::getCPtr(point));
}
bool IInputContext::getInputSurfaceRectWithinScreen(Rect* rect) {
    return InputPINVOKE::InvokeBool<rows::IInputContext_getInputSurfaceRectWithinScreen>(
        CPtr(), ProxyBase::getCPtr(rect));
}
void IInputContext::setCaptureMouseExclusively() {
    InputPINVOKE::Invoke<rows::IInputContext_setCaptureMouseExclusively>(CPtr());
}
void IInputContext::releaseCaptureMouseExclusively() {
    InputPINVOKE::Invoke<rows::IInputContext_releaseCaptureMouseExclusively>(CPtr());
}

#define CORE_CONTEXT_SIGNAL(name, family)                                                  \
    std::shared_ptr<Signal<typename TagOf<::corepwa::callbacks::family>::type>>            \
    IInputContext::name() const {                                                          \
        using Proxy = Signal<typename TagOf<::corepwa::callbacks::family>::type>;          \
        void* address = InputPINVOKE::Invoke<rows::IInputContext_##name##_get>(CPtr());    \
        return address == nullptr ? nullptr : std::make_shared<Proxy>(address, false);     \
    }
#include "corepwa/input_context_signals.def"

std::int32_t IInputContext::DEFAULT_MOUSE_SPEED() {
    static const std::int32_t speed =
        InputPINVOKE::Invoke<rows::IInputContext_DEFAULT_MOUSE_SPEED_get>();
    return speed;
}

void IInputContext::Dispose() {
    std::lock_guard lock(Mutex());
    director_.DisconnectFrom(CPtr());
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::input
