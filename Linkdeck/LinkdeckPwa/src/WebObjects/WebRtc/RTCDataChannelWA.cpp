#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Threading/ThreadUtils.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Threading::ThreadUtils;
using plat::webrtc::DataState;

std::shared_ptr<RTCDataChannelWA> RTCDataChannelWA::Create(
    std::shared_ptr<plat::webrtc::DataChannel> channel) {
    if (!channel) {
        throw plat::ArgumentNullException("The data channel must not be null.");
    }
    auto syncContext = plat::SyncContext::Current();
    if (!syncContext) {
        throw plat::InvalidOperationException(
            "A data channel object needs a current synchronization context for its events.");
    }
    std::shared_ptr<RTCDataChannelWA> created(
        new RTCDataChannelWA(std::move(channel), std::move(syncContext)));
    created->Subscribe();
    return created;
}

RTCDataChannelWA::RTCDataChannelWA(std::shared_ptr<plat::webrtc::DataChannel> channel,
                                   std::shared_ptr<plat::SyncContext> syncContext)
    : _dataChannel(std::move(channel)),
      _syncContext(std::move(syncContext)),
      _observer(std::make_shared<plat::webrtc::DataChannelObserver>()) {}

RTCDataChannelWA::~RTCDataChannelWA() {
    _dataChannel->UnregisterObserver(_observer);
}

void RTCDataChannelWA::Subscribe() {
    // Engine threads only post; the steps run on the constructing thread. Nothing here holds
    // this object: an engine notification may still be under way while it is destroyed.
    auto post = [weak = weak_from_this(),
                 context = _syncContext](std::function<void(RTCDataChannelWA&)> step) {
        ThreadUtils::PostCatchLog(context, [weak, step = std::move(step)] {
            if (auto self = weak.lock()) {
                step(*self);
            }
        });
    };
    _observer->BufferedAmountChange.Add([post](std::uint64_t) {
        post([](RTCDataChannelWA& self) { self.CheckBufferedLowAmount(); });
    });
    _observer->StateChange.Add(
        [post] { post([](RTCDataChannelWA& self) { self.OnStateChanged(); }); });
    _observer->Message.Add([post](const plat::webrtc::DataBuffer& buffer) {
        // The binary flag is not consulted: a text message arrives as its bytes.
        post([data = buffer.data](RTCDataChannelWA& self) {
            DelegateExtensions::InvokeConditionally(self._onMessage, self, data);
        });
    });
    _dataChannel->RegisterObserver(_observer);
}

void RTCDataChannelWA::OnStateChanged() {
    switch (_dataChannel->State()) {
        case DataState::Open:
            DelegateExtensions::InvokeConditionally(_onOpen, *this);
            break;
        case DataState::Closed: {
            const auto error = _dataChannel->Error();
            if (!error.empty()) {
                DelegateExtensions::InvokeConditionally(_onError, *this, error);
            }
            DelegateExtensions::InvokeConditionally(_onClose, *this);
            break;
        }
        default:
            break;
    }
}

void RTCDataChannelWA::CheckBufferedLowAmount() {
    if (_dataChannel->BufferedAmount() < _bufferedAmountLowThreshold.load() &&
        !_bufferedAmountNotified.exchange(true)) {
        DelegateExtensions::InvokeConditionally(_onBufferedAmountLow, *this);
    }
}

plat::EventToken RTCDataChannelWA::add_OnBufferedAmountLow(App::VoidDelegate handler) {
    return _onBufferedAmountLow.Add(std::move(handler));
}
plat::EventToken RTCDataChannelWA::add_OnClose(App::VoidDelegate handler) {
    return _onClose.Add(std::move(handler));
}
plat::EventToken RTCDataChannelWA::add_OnError(RTCDataChannel_OnErrorDelegateWA handler) {
    return _onError.Add(std::move(handler));
}
plat::EventToken RTCDataChannelWA::add_OnMessage(RTCDataChannel_OnMessageDelegateWA handler) {
    return _onMessage.Add(std::move(handler));
}
plat::EventToken RTCDataChannelWA::add_OnOpen(App::VoidDelegate handler) {
    return _onOpen.Add(std::move(handler));
}

std::string RTCDataChannelWA::BinaryType() const {
    std::lock_guard lock(_binaryTypeMutex);
    return _binaryType;
}
std::uint64_t RTCDataChannelWA::BufferedAmount() const {
    return _dataChannel->BufferedAmount();
}
std::uint64_t RTCDataChannelWA::BufferedAmountLowThreshold() const noexcept {
    return _bufferedAmountLowThreshold.load();
}
std::string RTCDataChannelWA::Label() const {
    return _dataChannel->Label();
}
std::string RTCDataChannelWA::Protocol() const {
    return _dataChannel->Protocol();
}

void RTCDataChannelWA::BinaryType(std::string value) {
    std::lock_guard lock(_binaryTypeMutex);
    _binaryType = std::move(value);
}
void RTCDataChannelWA::BufferedAmountLowThreshold(std::uint64_t value) noexcept {
    _bufferedAmountLowThreshold.store(value);
}

void RTCDataChannelWA::remove_OnBufferedAmountLow(plat::EventToken token) {
    _onBufferedAmountLow.Remove(token);
}
void RTCDataChannelWA::remove_OnClose(plat::EventToken token) {
    _onClose.Remove(token);
}
void RTCDataChannelWA::remove_OnError(plat::EventToken token) {
    _onError.Remove(token);
}
void RTCDataChannelWA::remove_OnMessage(plat::EventToken token) {
    _onMessage.Remove(token);
}
void RTCDataChannelWA::remove_OnOpen(plat::EventToken token) {
    _onOpen.Remove(token);
}

void RTCDataChannelWA::Send(std::span<const std::uint8_t> data) {
    (void)TrySend(data);
}

bool RTCDataChannelWA::TrySend(std::span<const std::uint8_t> data) {
    _bufferedAmountNotified.store(false);
    return _dataChannel->Send(plat::webrtc::DataBuffer{{data.begin(), data.end()}, true});
}

}  // namespace LinkdeckPwa::WebObjects::WebRtc
