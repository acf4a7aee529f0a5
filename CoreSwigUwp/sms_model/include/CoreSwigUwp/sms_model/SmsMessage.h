#pragma once

// One text or multimedia message of the core, held under shared ownership: the proxy's
// handle is one counted reference of its own, so a message read out of a vector outlives the
// vector. Every accessor checks for a failure the core raised during its call.
//
// MessageTime is the program's own: `dateTime` converted from its OBEX form plus `millis`
// milliseconds, kept in a cache of this proxy (another proxy of the same message keeps its
// own) from the first successful read until ResetMessageTime. The cache is read and filled
// under the proxy's lock, so readers on several threads see one value.

#include <optional>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/sms_model/ModelAccessors.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
#include "plat/DateTime.h"

namespace Brindlewave::Swig::sms_model {

class SmsMessage : public OwnedProxy<sms_modelPINVOKE, rows::delete_SmsMessage> {
public:
    enum class Status : std::int32_t {
        UNREAD = 0,
        READ = 1,
        QUEUED = 2,
        SENDING = 3,
        SENT = 4,
        FAILED = 5
    };
    enum class Type : std::int32_t { SMS = 0, MMS = 1, EMAIL = 2, IM = 3 };

    // A new message with the core's initial values. Unchecked.
    SmsMessage();
    // A new message copied from `other` (none passes null); its cache starts empty.
    explicit SmsMessage(const SmsMessage* other);
    SmsMessage(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    SmsMessage(SmsMessage&&) noexcept = default;
    SmsMessage& operator=(SmsMessage&&) = delete;

    // Throws plat::FormatException for a date text of another form, or what the core raised;
    // nothing is cached then.
    [[nodiscard]] plat::DateTime::TimePoint MessageTime() const;
    void ResetMessageTime();

#define SMS_FIELD(kind, name) SMS_DECLARE_##kind(name)
#include "corepwa/sms_message_fields.def"

private:
    mutable std::optional<plat::DateTime::TimePoint> messageTimeCache_;
};

}  // namespace Brindlewave::Swig::sms_model
