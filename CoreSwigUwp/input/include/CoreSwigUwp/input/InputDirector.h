#pragma once

// The slot life of the input module's overridable classes, kept in one place: a class
// director whose bound entry points go to the core through the class's `_director_connect`
// row, and which hands the core null slots again, once, before the proxy releases its core
// object (the core's connection returns only when the slot calls in flight on other threads
// ended). Both connections run under the proxy's lock.

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

template <class Slots, class ConnectRow>
class InputDirector : public ClassDirector<Slots> {
public:
    // Hands the bound entry points to the core object; `tracked` when Dispose must null them.
    void ConnectTo(void* object, bool tracked = true) {
        if (object == nullptr) {
            return;
        }
        this->Connect(Entries(), object);
        connected_ = connected_ || tracked;
    }
    // Null slots, once, when ConnectTo handed any.
    void DisconnectFrom(void* object) {
        if (connected_ && object != nullptr) {
            connected_ = false;
            this->Connect(Entries(), object, true);
        }
    }

private:
    static auto Entries() {
        return [](void* object, auto... slots) {
            InputPINVOKE::Invoke<ConnectRow>(object, slots...);
        };
    }

    bool connected_ = false;
};

}  // namespace Brindlewave::Swig::input
