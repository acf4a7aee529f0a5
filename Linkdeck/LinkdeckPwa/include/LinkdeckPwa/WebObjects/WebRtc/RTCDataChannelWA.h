#pragma once

// One WebRTC data channel, for script and for the peer transport.
//
// Threads: made on the script's thread, whose SyncContext it captures; every engine
// notification is posted there (catching and logging what a handler throws) before anything
// is raised, so all five events arrive on the constructing thread. Members may be called from
// any thread.
//
// The buffered-amount-low event fires at most once per Send, only after the engine reports a
// buffered-amount change, only while the queued amount is strictly below the threshold, and
// never with the threshold at 0.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/App/VoidDelegate.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/webrtc/DataChannel.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

using RTCDataChannel_OnErrorDelegateWA = std::function<void(const std::string& message)>;
using RTCDataChannel_OnMessageDelegateWA =
    std::function<void(const std::vector<std::uint8_t>& buffer)>;

class RTCDataChannelWA final : public CommonComponent::Subscribable,
                               public std::enable_shared_from_this<RTCDataChannelWA> {
public:
    // Throws plat::ArgumentNullException for a null channel and
    // plat::InvalidOperationException on a thread without a current SyncContext (its events
    // would have nowhere to go).
    [[nodiscard]] static std::shared_ptr<RTCDataChannelWA> Create(
        std::shared_ptr<plat::webrtc::DataChannel> channel);
    ~RTCDataChannelWA() override;
    RTCDataChannelWA(const RTCDataChannelWA&) = delete;
    RTCDataChannelWA& operator=(const RTCDataChannelWA&) = delete;

    // Script-facing members.
    plat::EventToken add_OnBufferedAmountLow(App::VoidDelegate handler);
    plat::EventToken add_OnClose(App::VoidDelegate handler);
    plat::EventToken add_OnError(RTCDataChannel_OnErrorDelegateWA handler);
    plat::EventToken add_OnMessage(RTCDataChannel_OnMessageDelegateWA handler);
    plat::EventToken add_OnOpen(App::VoidDelegate handler);
    // Stored and returned as set; nothing here reads it.
    [[nodiscard]] std::string BinaryType() const;
    // The engine channel's queued amount, at this moment.
    [[nodiscard]] std::uint64_t BufferedAmount() const;
    [[nodiscard]] std::uint64_t BufferedAmountLowThreshold() const noexcept;
    [[nodiscard]] std::string Label() const;
    [[nodiscard]] std::string Protocol() const;
    void BinaryType(std::string value);
    // Takes effect at the next buffered-amount change; nothing is checked at once.
    void BufferedAmountLowThreshold(std::uint64_t value) noexcept;
    void remove_OnBufferedAmountLow(plat::EventToken token);
    void remove_OnClose(plat::EventToken token);
    void remove_OnError(plat::EventToken token);
    void remove_OnMessage(plat::EventToken token);
    void remove_OnOpen(plat::EventToken token);
    // Sends the bytes as one binary message; whether the engine took them is not reported.
    void Send(std::span<const std::uint8_t> data);

    // For the peer transport: Send, with the engine's answer (false: nothing was queued).
    [[nodiscard]] bool TrySend(std::span<const std::uint8_t> data);

private:
    RTCDataChannelWA(std::shared_ptr<plat::webrtc::DataChannel> channel,
                     std::shared_ptr<plat::SyncContext> syncContext);
    void Subscribe();
    void OnStateChanged();
    void CheckBufferedLowAmount();

    const std::shared_ptr<plat::webrtc::DataChannel> _dataChannel;
    const std::shared_ptr<plat::SyncContext> _syncContext;
    const std::shared_ptr<plat::webrtc::DataChannelObserver> _observer;
    std::atomic<bool> _bufferedAmountNotified{false};
    std::atomic<std::uint64_t> _bufferedAmountLowThreshold{0};
    mutable std::mutex _binaryTypeMutex;
    std::string _binaryType;

    plat::Event<> _onBufferedAmountLow;
    plat::Event<> _onClose;
    plat::Event<const std::string&> _onError;
    plat::Event<const std::vector<std::uint8_t>&> _onMessage;
    plat::Event<> _onOpen;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
