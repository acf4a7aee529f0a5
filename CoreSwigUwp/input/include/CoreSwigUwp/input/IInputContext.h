#pragma once

// The input surface on the PC as the core sees it, and an overridable class the program
// implements: the core calls its 13 operations (slot order: 0 convertVKCodeToUnicode, 1 mapVK,
// 2 mapScan, 3 lockSystemMouse, 4-6 unlockSystemMouse (x, y) / (x) / (), 7 getSystemMouseSpeed,
// 8 screenToInputSurface, 9 inputSurfaceToScreen, 10 getInputSurfaceRectWithinScreen,
// 11 setCaptureMouseExclusively, 12 releaseCaptureMouseExclusively) on whatever thread it runs
// and waits for them; the program raises the 15 signals to hand input events to the core's
// listeners. The core has no implementation of its own: an operation without an override,
// and a base call from inside an override, raise invalid-operation.
//
// A director is made by Make<Derived>(args...), whose constructor hands OverridesOf<Derived>()
// to the protected constructor. The Point and Rect an override receives are the core's,
// borrowed for the call: the override writes its answer into them, and disposing the proxy
// leaves the core's object. Every operation and signal read checks for a failure the core
// raised during its call; the constructors, Dispose and the Point and Rect fields do not.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/input/InputDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/input/Callbacks.h"
#include "CoreSwigUwp/input/InputContextEnums.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "corepwa/input_slots.h"

namespace Brindlewave::Swig::input {

class IInputContext : public OwnedProxy<InputPINVOKE, rows::delete_IInputContext>,
                      public InputContextEnums,
                      public std::enable_shared_from_this<IInputContext> {
public:
    using Director =
        InputDirector<::corepwa::slots::input::IInputContext, rows::IInputContext_director_connect>;
    using Overrides = Director::Overrides;

    class Point : public OwnedProxy<InputPINVOKE, rows::delete_IInputContext_Point> {
    public:
        Point();
        Point(std::int32_t x, std::int32_t y);
        Point(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
        [[nodiscard]] std::int32_t x() const;
        void x(std::int32_t value);
        [[nodiscard]] std::int32_t y() const;
        void y(std::int32_t value);
    };
    class Rect : public OwnedProxy<InputPINVOKE, rows::delete_IInputContext_Rect> {
    public:
        Rect();
        Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
        Rect(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
        [[nodiscard]] std::int32_t left() const;
        void left(std::int32_t value);
        [[nodiscard]] std::int32_t top() const;
        void top(std::int32_t value);
        [[nodiscard]] std::int32_t right() const;
        void right(std::int32_t value);
        [[nodiscard]] std::int32_t bottom() const;
        void bottom(std::int32_t value);
    };

    // The slots `Derived` overrides, by the exact parameter types of each operation.
    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, convertVKCodeToUnicode,
                                          std::uint32_t),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, mapVK, eVKCodes),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, mapScan, eScanCodes),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, lockSystemMouse),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, unlockSystemMouse, std::int32_t,
                                          std::int32_t),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, unlockSystemMouse, std::int32_t),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, unlockSystemMouse),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, getSystemMouseSpeed),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, screenToInputSurface, Point*),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, inputSurfaceToScreen, Point*),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, getInputSurfaceRectWithinScreen,
                                          Rect*),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, setCaptureMouseExclusively),
                BRINDLEWAVE_SWIG_DECLARES(IInputContext, Derived, releaseCaptureMouseExclusively)};
    }

    // A director of class `Derived`, its slots connected; disposed before it is destroyed.
    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> context(new Derived(std::forward<Args>(args)...),
                                         [](Derived* dying) {
                                             dying->DisposeNoThrow();
                                             delete dying;
                                         });
        context->IInputContext::overrides_ = OverridesOf<Derived>();
        context->ConnectSlots();
        return context;
    }

    // A new core context, owned; every slot null.
    IInputContext();
    // A proxy over an existing core context; connects nothing.
    IInputContext(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IInputContext() override;

    virtual std::uint16_t convertVKCodeToUnicode(std::uint32_t vk);
    virtual std::uint32_t mapVK(eVKCodes ctxVK);
    virtual std::uint32_t mapScan(eScanCodes ctxScan);
    virtual void lockSystemMouse();
    virtual void unlockSystemMouse(std::int32_t x, std::int32_t y);
    virtual void unlockSystemMouse(std::int32_t x);
    virtual void unlockSystemMouse();
    virtual std::uint32_t getSystemMouseSpeed();
    // A null point or rect passes the null handle.
    virtual bool screenToInputSurface(Point* point);
    virtual bool inputSurfaceToScreen(Point* point);
    virtual bool getInputSurfaceRectWithinScreen(Rect* rect);
    virtual void setCaptureMouseExclusively();
    virtual void releaseCaptureMouseExclusively();

    // Each read is a new proxy borrowing the core's signal (none for a null address).
#define CORE_CONTEXT_SIGNAL(name, family) \
    [[nodiscard]] std::shared_ptr<Signal<typename TagOf<::corepwa::callbacks::family>::type>> name() const;
#include "corepwa/input_context_signals.def"

    // The core's default mouse speed, read once at the first use.
    [[nodiscard]] static std::int32_t DEFAULT_MOUSE_SPEED();

    void Dispose() override;

    // The slots this object handed the core entry points for (tests).
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    // A director's core context, owned; Make connects the slots in `overrides`.
    explicit IInputContext(Overrides overrides);

private:
    void ConnectSlots();

    Overrides overrides_{};
    Director director_;
};

}  // namespace Brindlewave::Swig::input
