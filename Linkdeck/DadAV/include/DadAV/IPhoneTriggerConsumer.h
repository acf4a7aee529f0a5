#pragma once

// What the phone-call background task and the call activation router ask of the hands-free
// web object, which implements it. Called on the hands-free thread.

#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/ValueSet.h"

namespace DadAV {

// A caller-information notice: one key-value set.
using CallerInfoReceivedDelegate = plat::Event<const plat::ValueSet&>;

class IPhoneTriggerConsumer {
public:
    IPhoneTriggerConsumer() = default;
    IPhoneTriggerConsumer(const IPhoneTriggerConsumer&) = delete;
    IPhoneTriggerConsumer& operator=(const IPhoneTriggerConsumer&) = delete;
    virtual ~IPhoneTriggerConsumer() = default;

    [[nodiscard]] virtual CallerInfoReceivedDelegate& CallerInfoReceived() = 0;
    virtual void OnNewCall(const std::vector<std::string>& args) = 0;
    virtual void OnDismissedWithMessageCall(const std::vector<std::string>& args) = 0;
    // A call rings on the phone's line.
    virtual void OnIncomingCall(const std::string& callId) = 0;
    // The app was activated for a call.
    virtual void OnPhoneCallActivated() = 0;
};

}  // namespace DadAV
