#pragma once

// The core's roles of an input pipeline element: a source produces input events, a target
// consumes them. Neither adds an operation to IMediaElement, so a subclass plays the role by
// overriding IMediaElement's operations (made with IMediaElement::Make<Derived>()). Two
// levels: the class's own share (owned as the constructor says) and, in the IMediaElement
// part, the share its upcast makes (always owned). Overrides are handed to the core through
// the class's own connection row; Dispose releases its own share, then the base part.

#include <memory>

#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/avstack_base/IMediaElement.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

template <class NewRow, class DeleteRow, class UpcastRow, class ConnectRow>
class InputElement : private SharedLevel<InputPINVOKE, DeleteRow>,
                     public avstack_base::IMediaElement {
public:
    // A new core element, owned; overrides of a subclass connect through Make.
    InputElement() : InputElement(InputPINVOKE::Call<NewRow>(), Overrides{}) {}
    // A proxy over an existing core element; connects nothing.
    InputElement(void* cPtr, bool cMemoryOwn)
        : SharedLevel<InputPINVOKE, DeleteRow>(cPtr, cMemoryOwn),
          IMediaElement(Upcast(cPtr), true, Overrides{}) {}
    ~InputElement() override { DisposeNoThrow(); }

    [[nodiscard]] static void* getCPtr(const InputElement* element) noexcept {
        return element == nullptr ? nullptr : element->LevelHandle();
    }

    void Dispose() override {
        std::lock_guard lock(Mutex());
        this->ReleaseLevel();
        IMediaElement::Dispose();
    }

protected:
    // A director's core element: Make connects the slots in `overrides`.
    explicit InputElement(Overrides overrides) : InputElement(InputPINVOKE::Call<NewRow>(), overrides) {}

    void HandSlotsToCore(const Director& director) override {
        director.Connect(
            [](void* self, auto... slots) { InputPINVOKE::Invoke<ConnectRow>(self, slots...); },
            this->LevelHandle());
    }

private:
    InputElement(void* own, Overrides overrides)
        : SharedLevel<InputPINVOKE, DeleteRow>(own, true),
          IMediaElement(Upcast(own), true, overrides) {}
    static void* Upcast(void* own) { return InputPINVOKE::Call<UpcastRow>(own); }
};

using IInputSource = InputElement<rows::new_IInputSource, rows::delete_IInputSource,
                                  rows::IInputSource_SWIGSmartPtrUpcast,
                                  rows::IInputSource_director_connect>;
using IInputTarget = InputElement<rows::new_IInputTarget, rows::delete_IInputTarget,
                                  rows::IInputTarget_SWIGSmartPtrUpcast,
                                  rows::IInputTarget_director_connect>;

}  // namespace Brindlewave::Swig::input
