#pragma once

// A media element of the core's media stack, and an overridable class: it is started (with
// or without a completion), stopped, paused, resumed, refreshed and flushed, receives buffers
// through onFrame, hands its output to the element registered as its target, and has a name.
// Slot order: 0 start(cb), 1 start(), 2 stop, 3 pause, 4 resume, 5 registerTarget,
// 6 onFrame, 7 refresh, 8 flush, 9 getName. A director is made by Make<Derived>(args...) (see
// IMediaBuffer.h); the core calls its overrides on its own thread and waits for them.
//
// What the core hands an override is new: an owning IMediaElement or IMediaBuffer proxy of
// the core object, never the program object handed to the core earlier, and for start(cb)
// the core's completion wrapped as an owned ErrorCodeCallback (also when null), passed as its
// AsDelegate(). A completion the program passes to start runs on the UI thread.
//
// Every operation checks for a failure the core raised during its call, except the
// constructors, Dispose and the slot connection.

#include <memory>
#include <string>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"
#include "CoreSwigUwp/common/Callbacks.h"

namespace Brindlewave::Swig::avstack_base {

class IMediaElement : public OwnedProxy<AVStackBasePINVOKE, rows::delete_IMediaElement>,
                      public std::enable_shared_from_this<IMediaElement> {
public:
    using Director = ClassDirector<::corepwa::slots::avstack_base::IMediaElement>;
    using Overrides = Director::Overrides;
    using Completion = common::ErrorCodeCallback::Function;
    using Element = std::shared_ptr<IMediaElement>;
    using Buffer = std::shared_ptr<IMediaBuffer>;

    // The slots `Derived` overrides, by the exact parameter types of each operation: start(),
    // stop, registerTarget and onFrame are tested against `Declared` (this class, or an element
    // class of the core that declares them again), the rest against this class.
    template <class Derived, class Declared = IMediaElement>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, start, Completion),
                BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, start),
                BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, stop),
                BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, pause),
                BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, resume),
                BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, registerTarget, Element),
                BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, onFrame, Buffer),
                BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, refresh),
                BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, flush),
                BRINDLEWAVE_SWIG_DECLARES(IMediaElement, Derived, getName)};
    }

    // A director of class `Derived`, its slots connected; disposed before it is destroyed.
    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> element(new Derived(std::forward<Args>(args)...),
                                         [](Derived* dying) {
                                             dying->DisposeNoThrow();
                                             delete dying;
                                         });
        // The most derived class decides, also when it adds overrides to its base's.
        element->IMediaElement::overrides_ = Derived::template OverridesOf<Derived>();
        element->ConnectSlots();
        return element;
    }

    // A new core element, owned; every slot null.
    IMediaElement();
    // A proxy over an existing core element; connects nothing.
    IMediaElement(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IMediaElement() override;

    // `cb` receives the result; an empty function passes none.
    virtual void start(Completion cb);
    virtual void start();
    virtual void stop();
    virtual void pause();
    virtual void resume();
    // The core keeps a share of `target` (none passes null).
    virtual void registerTarget(Element target);
    virtual void onFrame(Buffer buffer);
    virtual void refresh();
    virtual void flush();
    virtual Text getName();

    void Dispose() override;

    // The slots this object handed the core entry points for (tests).
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    // A director's core element, owned; Make connects the slots in `overrides`.
    explicit IMediaElement(Overrides overrides);
    // A derived class level's base part over `cPtr`; Make connects the slots in `overrides`.
    IMediaElement(void* cPtr, bool cMemoryOwn, Overrides overrides) noexcept
        : OwnedProxy(cPtr, cMemoryOwn), overrides_(overrides) {}
    // Hands the bound slots to the core once Make made the object; a derived class level
    // uses its own connection row. Null slots go back through IMediaElement's on Dispose.
    virtual void HandSlotsToCore(const Director& director);
    [[nodiscard]] const Overrides& OverriddenSlots() const noexcept { return overrides_; }

private:
    void ConnectSlots();

    Overrides overrides_{};
    Director director_;
    bool slotsConnected_ = false;
};

}  // namespace Brindlewave::Swig::avstack_base
