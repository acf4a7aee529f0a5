#include "CoreSwigUwp/obex/SmsReconnectable.h"

namespace Brindlewave::Swig::obex {

namespace {

using CompletionKind = KindTraits<kinds::Cb<::corepwa::callbacks::common::ErrorCodeCallback>>;

void* Upcast(void* own) {
    return ObexPINVOKE::Call<rows::SmsReconnectable_SWIGSmartPtrUpcast>(own);
}

}  // namespace

SmsReconnectable::SmsReconnectable(const common::UintVector* retryIntervals)
    : Level(ObexPINVOKE::Call<rows::new_SmsReconnectable>(ProxyBase::getCPtr(retryIntervals)), true),
      Sms(Upcast(Level::LevelHandle()), true) {}

SmsReconnectable::SmsReconnectable(void* cPtr, bool cMemoryOwn)
    : Level(cPtr, cMemoryOwn), Sms(Upcast(cPtr), true) {}

SmsReconnectable::~SmsReconnectable() {
    DisposeNoThrow();
}

void SmsReconnectable::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::SmsReconnectable_connect>(
        ReconnectableHandle(), ProxyBase::getCPtr(peer.get()), completion.get());
}

void SmsReconnectable::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::SmsReconnectable_disconnect>(ReconnectableHandle(), completion.get());
}

void SmsReconnectable::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::SmsReconnectable_forceDisconnect>(ReconnectableHandle(),
                                                                completion.get());
}

void SmsReconnectable::retryConnect() {
    ObexPINVOKE::Invoke<rows::SmsReconnectable_retryConnect>(ReconnectableHandle());
}

void SmsReconnectable::Dispose() {
    std::lock_guard lock(Mutex());
    Level::ReleaseLevel();
    Sms::Dispose();
}

}  // namespace Brindlewave::Swig::obex
