#pragma once

// The core's roles of an input pipeline element: a source produces input events, a target
// consumes them. Neither adds an operation to IMediaElement, so a subclass plays the role by
// overriding IMediaElement's operations (made with IMediaElement::Make<Derived>()). Two
// levels: the class's own share (owned as the constructor says) and, in the IMediaElement
// part, the share its upcast makes (always owned). Overrides are handed to the core through
// the class's own connection row; Dispose releases its own share, then the base part.

#include <memory>
#include <mutex>

#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/avstack_base/IMediaElement.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

// One class level of an input pipeline element over IMediaElement: the class's own share and
// the base part made from it by the upcast row; overrides are handed to the core through the
// class's connection row.
template <class DeleteRow, class UpcastRow, class ConnectRow>
class ElementLevel : private SharedLevel<InputPINVOKE, DeleteRow>,
                     public avstack_base::IMediaElement {
public:
    // A proxy over an existing core element; connects nothing.
    ElementLevel(void* cPtr, bool cMemoryOwn)
        : SharedLevel<InputPINVOKE, DeleteRow>(cPtr, cMemoryOwn),
          IMediaElement(Upcast(cPtr), true, Overrides{}) {}
    ~ElementLevel() override { DisposeNoThrow(); }

    [[nodiscard]] static void* getCPtr(const ElementLevel* element) noexcept {
        return element == nullptr ? nullptr : element->LevelHandle();
    }

    void Dispose() override {
        std::lock_guard lock(Mutex());
        this->ReleaseLevel();
        IMediaElement::Dispose();
    }

protected:
    // A new core element `own`, owned; Make connects the slots in `overrides`.
    ElementLevel(void* own, Overrides overrides)
        : SharedLevel<InputPINVOKE, DeleteRow>(own, true),
          IMediaElement(Upcast(own), true, overrides) {}

    [[nodiscard]] void* OwnCPtr() const noexcept { return this->LevelHandle(); }

    void HandSlotsToCore(const Director& director) override {
        director.Connect(
            [](void* self, auto... slots) { InputPINVOKE::Invoke<ConnectRow>(self, slots...); },
            this->LevelHandle());
    }

private:
    static void* Upcast(void* own) { return InputPINVOKE::Call<UpcastRow>(own); }
};

template <class NewRow, class DeleteRow, class UpcastRow, class ConnectRow>
class InputElement : public ElementLevel<DeleteRow, UpcastRow, ConnectRow> {
    using Level = ElementLevel<DeleteRow, UpcastRow, ConnectRow>;

public:
    using Overrides = typename Level::Overrides;

    // A new core element, owned; overrides of a subclass connect through Make.
    InputElement() : Level(InputPINVOKE::Call<NewRow>(), Overrides{}) {}
    // A proxy over an existing core element; connects nothing.
    InputElement(void* cPtr, bool cMemoryOwn) : Level(cPtr, cMemoryOwn) {}

protected:
    // A director's core element: Make connects the slots in `overrides`.
    explicit InputElement(Overrides overrides) : Level(InputPINVOKE::Call<NewRow>(), overrides) {}
};

using IInputSource = InputElement<rows::new_IInputSource, rows::delete_IInputSource,
                                  rows::IInputSource_SWIGSmartPtrUpcast,
                                  rows::IInputSource_director_connect>;
using IInputTarget = InputElement<rows::new_IInputTarget, rows::delete_IInputTarget,
                                  rows::IInputTarget_SWIGSmartPtrUpcast,
                                  rows::IInputTarget_director_connect>;

}  // namespace Brindlewave::Swig::input
