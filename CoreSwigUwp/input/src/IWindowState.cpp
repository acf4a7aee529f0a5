#include "CoreSwigUwp/input/IWindowState.h"

namespace Brindlewave::Swig::input {

IWindowState::IWindowState() : OwnedProxy(InputPINVOKE::Call<rows::new_IWindowState>(), true) {
    director_.ConnectTo(CPtr(), false);
}

IWindowState::IWindowState(Overrides overrides)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IWindowState>(), true), overrides_(overrides) {}

IWindowState::~IWindowState() {
    DisposeNoThrow();
}

void IWindowState::ConnectSlots() {
    std::weak_ptr<IWindowState> weak = weak_from_this();
    const auto answer = [weak](bool (IWindowState::*op)()) {
        return [weak, op]() -> std::int32_t {
            const auto self = weak.lock();
            return self && ((*self).*op)() ? 1 : 0;
        };
    };
    if (overrides_[0]) {
        director_.Bind<0>(answer(&IWindowState::getHovered));
    }
    if (overrides_[1]) {
        director_.Bind<1>(answer(&IWindowState::getFocued));
    }
    std::lock_guard lock(Mutex());
    director_.ConnectTo(CPtr());
}

bool IWindowState::getHovered() {
    return InputPINVOKE::Call<rows::IWindowState_getHovered>(CPtr()) != 0;
}

bool IWindowState::getFocued() {
    return InputPINVOKE::Call<rows::IWindowState_getFocued>(CPtr()) != 0;
}

void IWindowState::Dispose() {
    std::lock_guard lock(Mutex());
    director_.DisconnectFrom(CPtr());
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::input
