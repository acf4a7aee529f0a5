#include "CoreSwigUwp/input/IRemoteMouseInfoProvider.h"

namespace Brindlewave::Swig::input {

namespace {

using CompletionKind = KindTraits<kinds::Cb<::corepwa::callbacks::common::ErrorCodeCallback>>;

template <class Proxy>
std::shared_ptr<Proxy> Borrowed(void* address) {
    return address == nullptr ? nullptr : std::make_shared<Proxy>(address, false);
}

}  // namespace

IRemoteMouseInfoProvider::IRemoteMouseInfoProvider()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IRemoteMouseInfoProvider>(), true) {
    director_.ConnectTo(CPtr(), false);
}

IRemoteMouseInfoProvider::IRemoteMouseInfoProvider(Overrides overrides)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IRemoteMouseInfoProvider>(), true),
      overrides_(overrides) {}

IRemoteMouseInfoProvider::~IRemoteMouseInfoProvider() {
    DisposeNoThrow();
}

void IRemoteMouseInfoProvider::ConnectSlots() {
    std::weak_ptr<IRemoteMouseInfoProvider> weak = weak_from_this();
    // The core's completion is wrapped owned first, so it is released even when the object
    // is gone; the override completes it through the function it receives.
    const auto bind = [weak](void (IRemoteMouseInfoProvider::*op)(Completion)) {
        return [weak, op](void* callback) {
            auto completion = common::ErrorCodeCallback::Wrap(callback, true)->AsDelegate();
            if (const auto self = weak.lock()) {
                ((*self).*op)(std::move(completion));
            }
        };
    };
    if (overrides_[0]) {
        director_.Bind<0>(bind(&IRemoteMouseInfoProvider::start));
    }
    if (overrides_[1]) {
        director_.Bind<1>(bind(&IRemoteMouseInfoProvider::stop));
    }
    std::lock_guard lock(Mutex());
    director_.ConnectTo(CPtr());
}

void IRemoteMouseInfoProvider::start(Completion callback) {
    const CompletionKind::Arg completion(callback);
    InputPINVOKE::Invoke<rows::IRemoteMouseInfoProvider_start>(CPtr(), completion.get());
}

void IRemoteMouseInfoProvider::stop(Completion callback) {
    const CompletionKind::Arg completion(callback);
    InputPINVOKE::Invoke<rows::IRemoteMouseInfoProvider_stop>(CPtr(), completion.get());
}

std::shared_ptr<common::SignalTwoIntCallback> IRemoteMouseInfoProvider::onCursorMove() const {
    return Borrowed<common::SignalTwoIntCallback>(
        InputPINVOKE::Invoke<rows::IRemoteMouseInfoProvider_onCursorMove_get>(CPtr()));
}

std::shared_ptr<common::SignalTwoIntCallback> IRemoteMouseInfoProvider::onCursorViewPortChanged()
    const {
    return Borrowed<common::SignalTwoIntCallback>(
        InputPINVOKE::Invoke<rows::IRemoteMouseInfoProvider_onCursorViewPortChanged_get>(CPtr()));
}

std::shared_ptr<common::SignalTwoIntDoubleIntCallback>
IRemoteMouseInfoProvider::onLogicalDimensionsChanged() const {
    return Borrowed<common::SignalTwoIntDoubleIntCallback>(
        InputPINVOKE::Invoke<rows::IRemoteMouseInfoProvider_onLogicalDimensionsChanged_get>(
            CPtr()));
}

void IRemoteMouseInfoProvider::Dispose() {
    std::lock_guard lock(Mutex());
    director_.DisconnectFrom(CPtr());
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::input
