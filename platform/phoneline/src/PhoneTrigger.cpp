#include "plat/phoneline/PhoneTrigger.h"

namespace plat::phoneline {

std::string_view ToString(PhoneTriggerType value) noexcept {
    switch (value) {
        case PhoneTriggerType::CallOriginDataRequest: return "CallOriginDataRequest";
        case PhoneTriggerType::IncomingCallDismissed: return "IncomingCallDismissed";
        case PhoneTriggerType::IncomingCallNotification: return "IncomingCallNotification";
    }
    return "?";
}

std::string_view ToString(PhoneIncomingCallDismissedReason value) noexcept {
    switch (value) {
        case PhoneIncomingCallDismissedReason::Unknown: return "Unknown";
        case PhoneIncomingCallDismissedReason::CallRejected: return "CallRejected";
        case PhoneIncomingCallDismissedReason::TextReply: return "TextReply";
        case PhoneIncomingCallDismissedReason::ConnectionLost: return "ConnectionLost";
    }
    return "?";
}

std::string PhoneTrigger::KindNameOf(PhoneTriggerType type) {
    const auto name = ToString(type);
    if (name == "?") {
        return "phone" + std::to_string(static_cast<std::int32_t>(type));
    }
    return "phone" + std::string(name);
}

ValueSet PhoneTrigger::Fields() const {
    ValueSet fields;
    fields.Insert("triggerType", static_cast<std::int32_t>(type_));
    fields.Insert("oneShot", one_shot_);
    return fields;
}

}  // namespace plat::phoneline
