#include "CoreSwigUwp/input/HidInputClient.h"

namespace Brindlewave::Swig::input {

namespace {

using CompletionKind = KindTraits<kinds::Cb<::corepwa::callbacks::common::ErrorCodeCallback>>;

void* Upcast(void* own) {
    return InputPINVOKE::Call<rows::HidInputClient_SWIGSmartPtrUpcast>(own);
}

}  // namespace

HidInputClient::HidInputClient(const common::KVStore* config)
    : SharedLevel(InputPINVOKE::Call<rows::new_HidInputClient>(common::KVStore::getCPtr(config)),
                  true),
      IBluetoothService(Upcast(LevelHandle()), true) {
    // Both shares exist before the check, so a throwing check releases them.
    InputPINVOKE::CheckAfter<rows::new_HidInputClient>();
}

HidInputClient::HidInputClient(void* cPtr, bool cMemoryOwn)
    : SharedLevel(cPtr, cMemoryOwn), IBluetoothService(Upcast(cPtr), true) {}

HidInputClient::~HidInputClient() {
    DisposeNoThrow();
}

std::shared_ptr<common::SignalErrorCodeCallback> HidInputClient::onHidSdpRefresh() const {
    void* address = InputPINVOKE::Invoke<rows::HidInputClient_onHidSdpRefresh_get>(Own());
    return address == nullptr ? nullptr
                              : std::make_shared<common::SignalErrorCodeCallback>(address, false);
}

std::shared_ptr<common::SignalVoidCallback> HidInputClient::onConnected() const {
    void* address = InputPINVOKE::Invoke<rows::HidInputClient_onConnected_get>(Own());
    return address == nullptr ? nullptr
                              : std::make_shared<common::SignalVoidCallback>(address, false);
}

void HidInputClient::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    InputPINVOKE::Invoke<rows::HidInputClient_connect>(Own(), ProxyBase::getCPtr(peer.get()),
                                                       completion.get());
}

void HidInputClient::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    InputPINVOKE::Invoke<rows::HidInputClient_disconnect>(Own(), completion.get());
}

void HidInputClient::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    InputPINVOKE::Invoke<rows::HidInputClient_forceDisconnect>(Own(), completion.get());
}

void HidInputClient::setInputContext(const IInputContext* context) {
    InputPINVOKE::Invoke<rows::HidInputClient_setInputContext>(Own(),
                                                               ProxyBase::getCPtr(context));
}

void HidInputClient::setHidRemoteSdpRefresh(bool refresh) {
    InputPINVOKE::Invoke<rows::HidInputClient_setHidRemoteSdpRefresh>(Own(), refresh ? 1 : 0);
}

void HidInputClient::setIdleTimeout(std::uint64_t ms) {
    InputPINVOKE::Invoke<rows::HidInputClient_setIdleTimeout>(Own(), ms);
}

void HidInputClient::resumeConnection() {
    InputPINVOKE::Invoke<rows::HidInputClient_resumeConnection>(Own());
}

void HidInputClient::pauseConnection() {
    InputPINVOKE::Invoke<rows::HidInputClient_pauseConnection>(Own());
}

void HidInputClient::Dispose() {
    std::lock_guard lock(Mutex());
    ReleaseLevel();
    IBluetoothService::Dispose();
}

}  // namespace Brindlewave::Swig::input
