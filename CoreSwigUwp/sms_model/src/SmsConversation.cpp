#include "CoreSwigUwp/sms_model/SmsConversation.h"

#include "Common/SwigUtils/ObexTimeUtils.h"
#include "ModelAccessors.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::Swig::sms_model {

namespace {

plat::AtomicSharedPtr<const SwigUtils::IDateTimeFormatter>& Formatter() {
    static plat::AtomicSharedPtr<const SwigUtils::IDateTimeFormatter> formatter;
    return formatter;
}

}  // namespace

SmsConversation::SmsConversation()
    : OwnedProxy(sms_modelPINVOKE::Invoke<rows::new_SmsConversation__SWIG_1>(), true) {}

SmsConversation::SmsConversation(const SmsConversation* other)
    : OwnedProxy(
          sms_modelPINVOKE::Call<rows::new_SmsConversation__SWIG_0>(ProxyBase::getCPtr(other)),
          true) {
    sms_modelPINVOKE::CheckAfter<rows::new_SmsConversation__SWIG_0>();
}

std::shared_ptr<const SwigUtils::IDateTimeFormatter> SmsConversation::DateFormatter() {
    return Formatter().load();
}

void SmsConversation::DateFormatter(
    std::shared_ptr<const SwigUtils::IDateTimeFormatter> formatter) {
    Formatter().store(std::move(formatter));
}

plat::DateTime::TimePoint SmsConversation::LastMessageTime() const {
    std::lock_guard lock(Mutex());
    if (!lastMessageTimeCache_) {
        lastMessageTimeCache_ =
            SwigUtils::ObexTimeUtils::ObexString2DateTime(lastActivity().value_or(""));
    }
    return *lastMessageTimeCache_;
}

void SmsConversation::ResetLastMessageTime() {
    std::lock_guard lock(Mutex());
    lastMessageTimeCache_.reset();
}

std::string SmsConversation::ToString() const {
    const auto formatter = DateFormatter();
    const auto when = LastMessageTime();
    std::string text = formatter ? formatter->Format(when) : std::string();
    text += ", ";
    text += displayName().value_or("");
    text += ", ";
    text += summary().value_or("");
    return text;
}

#define SMS_FIELD(kind, name) SMS_DEFINE_##kind(SmsConversation, name)
#include "corepwa/sms_conversation_fields.def"

}  // namespace Brindlewave::Swig::sms_model
