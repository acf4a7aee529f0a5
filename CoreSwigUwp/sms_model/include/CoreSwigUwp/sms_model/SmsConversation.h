#pragma once

// One conversation of the core, held under shared ownership like SmsMessage. Every accessor
// checks for a failure the core raised during its call.
//
// LastMessageTime is `lastActivity` converted from its OBEX form, cached per proxy like
// SmsMessage::MessageTime. The class-wide DateFormatter is what ToString formats that time
// with; it is swapped atomically, so a conversation on another thread sees the old or the new
// formatter whole.

#include <memory>
#include <optional>
#include <string>

#include "Common/SwigUtils/IDateTimeFormatter.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/sms_model/ModelAccessors.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
#include "plat/DateTime.h"

namespace Brindlewave::Swig::sms_model {

class SmsConversation : public OwnedProxy<sms_modelPINVOKE, rows::delete_SmsConversation> {
public:
    // A new conversation with the core's initial values. Unchecked.
    SmsConversation();
    // A new conversation copied from `other` (none passes null); its cache starts empty.
    explicit SmsConversation(const SmsConversation* other);
    SmsConversation(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    SmsConversation(SmsConversation&&) noexcept = default;
    SmsConversation& operator=(SmsConversation&&) = delete;

    [[nodiscard]] static std::shared_ptr<const SwigUtils::IDateTimeFormatter> DateFormatter();
    static void DateFormatter(std::shared_ptr<const SwigUtils::IDateTimeFormatter> formatter);

    // Throws plat::FormatException for a date text of another form; nothing is cached then.
    [[nodiscard]] plat::DateTime::TimePoint LastMessageTime() const;
    void ResetLastMessageTime();

    // The formatted LastMessageTime, displayName and summary, joined with ", " (none counts
    // as empty). Without a DateFormatter the time part is empty.
    [[nodiscard]] std::string ToString() const;

#define SMS_FIELD(kind, name) SMS_DECLARE_##kind(name)
#include "corepwa/sms_conversation_fields.def"

private:
    mutable std::optional<plat::DateTime::TimePoint> lastMessageTimeCache_;
};

}  // namespace Brindlewave::Swig::sms_model
