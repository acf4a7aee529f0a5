#pragma once

// The core's message-access session that connects again after link loss, after each of its
// retry intervals (milliseconds of the core's clock) in turn. It runs no override connection:
// the core never calls program code through it, also when a subclass overrides connect.
// Dispose releases its own share, then the Sms level's, then the base part's.

#include "CoreSwigUwp/common/UintVector.h"
#include "CoreSwigUwp/obex/Sms.h"

namespace Brindlewave::Swig::obex {

class SmsReconnectable : private SharedLevel<ObexPINVOKE, rows::delete_SmsReconnectable>,
                         public Sms {
public:
    // A new session with `retryIntervals` (null passes a null handle: no retries). No check.
    explicit SmsReconnectable(const common::UintVector* retryIntervals);
    SmsReconnectable(void* cPtr, bool cMemoryOwn);
    ~SmsReconnectable() override;

    [[nodiscard]] static void* getCPtr(const SmsReconnectable* sms) noexcept {
        return sms == nullptr ? nullptr : sms->ReconnectableHandle();
    }

    void connect(Peer peer, Completion callback) override;
    void disconnect(Completion callback) override;
    void forceDisconnect(Completion callback) override;
    // Asks the session to connect again now.
    void retryConnect();

    void Dispose() override;

private:
    using Level = SharedLevel<ObexPINVOKE, rows::delete_SmsReconnectable>;
    [[nodiscard]] void* ReconnectableHandle() const noexcept { return Level::LevelHandle(); }
};

}  // namespace Brindlewave::Swig::obex
