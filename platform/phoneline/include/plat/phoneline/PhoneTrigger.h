#pragma once

// The phone-call background trigger and what its task receives. A registration names one
// trigger type; each type is its own trigger kind in the registrations document, so firing a
// type starts only the tasks registered for it (see PhoneTriggerRelay).

#include <cstdint>
#include <string>
#include <string_view>

#include "plat/Guid.h"
#include "plat/appmodel/BackgroundTriggers.h"

namespace plat::phoneline {

// The platform's numbers (the types this app registers for).
enum class PhoneTriggerType : std::int32_t {
    CallOriginDataRequest = 4,
    IncomingCallDismissed = 6,
    IncomingCallNotification = 7,
};

// Why a ringing call was dismissed, with the platform's numbers.
enum class PhoneIncomingCallDismissedReason : std::int32_t {
    Unknown = 0,
    CallRejected = 1,
    TextReply = 2,
    ConnectionLost = 3,
};

// Names as log lines print them; "?" for a value outside the list.
[[nodiscard]] std::string_view ToString(PhoneTriggerType value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneIncomingCallDismissedReason value) noexcept;

class PhoneTrigger final : public appmodel::IDescribedTrigger {
public:
    // The kind a registration of `type` is kept under ("phoneIncomingCallNotification").
    [[nodiscard]] static std::string KindNameOf(PhoneTriggerType type);

    PhoneTrigger(PhoneTriggerType type, bool oneShot) noexcept : type_(type), one_shot_(oneShot) {}

    [[nodiscard]] PhoneTriggerType TriggerType() const noexcept { return type_; }
    [[nodiscard]] bool OneShot() const noexcept { return one_shot_; }

    [[nodiscard]] std::string KindName() const override { return KindNameOf(type_); }
    // "triggerType" (the number) and "oneShot".
    [[nodiscard]] ValueSet Fields() const override;

private:
    PhoneTriggerType type_;
    bool one_shot_;
};

// A call rings on a line of the app.
class PhoneIncomingCallNotificationTriggerDetails final
    : public appmodel::IBackgroundTriggerDetails {
public:
    PhoneIncomingCallNotificationTriggerDetails(std::string callId, Guid lineId)
        : call_id_(std::move(callId)), line_id_(lineId) {}

    [[nodiscard]] const std::string& CallId() const noexcept { return call_id_; }
    [[nodiscard]] const Guid& LineId() const noexcept { return line_id_; }

private:
    std::string call_id_;
    Guid line_id_;
};

// The user dismissed a ringing call.
class PhoneIncomingCallDismissedTriggerDetails final : public appmodel::IBackgroundTriggerDetails {
public:
    PhoneIncomingCallDismissedTriggerDetails(PhoneIncomingCallDismissedReason reason,
                                             std::string displayName, std::string phoneNumber,
                                             std::string textReplyMessage)
        : reason_(reason),
          display_name_(std::move(displayName)),
          phone_number_(std::move(phoneNumber)),
          text_reply_message_(std::move(textReplyMessage)) {}

    [[nodiscard]] PhoneIncomingCallDismissedReason Reason() const noexcept { return reason_; }
    [[nodiscard]] const std::string& DisplayName() const noexcept { return display_name_; }
    [[nodiscard]] const std::string& PhoneNumber() const noexcept { return phone_number_; }
    // Empty unless the reason is TextReply.
    [[nodiscard]] const std::string& TextReplyMessage() const noexcept {
        return text_reply_message_;
    }

private:
    PhoneIncomingCallDismissedReason reason_;
    std::string display_name_;
    std::string phone_number_;
    std::string text_reply_message_;
};

// The platform asks who is calling; the answer goes to PhoneCallOriginManager under the
// request id.
class PhoneCallOriginDataRequestTriggerDetails final
    : public appmodel::IBackgroundTriggerDetails {
public:
    PhoneCallOriginDataRequestTriggerDetails(std::string requestId, std::string phoneNumber)
        : request_id_(std::move(requestId)), phone_number_(std::move(phoneNumber)) {}

    [[nodiscard]] const std::string& RequestId() const noexcept { return request_id_; }
    [[nodiscard]] const std::string& PhoneNumber() const noexcept { return phone_number_; }

private:
    std::string request_id_;
    std::string phone_number_;
};

}  // namespace plat::phoneline
