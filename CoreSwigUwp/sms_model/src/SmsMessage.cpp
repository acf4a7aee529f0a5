#include "CoreSwigUwp/sms_model/SmsMessage.h"

#include "Common/SwigUtils/ObexTimeUtils.h"
#include "ModelAccessors.h"

namespace Brindlewave::Swig::sms_model {

SmsMessage::SmsMessage()
    : OwnedProxy(sms_modelPINVOKE::Invoke<rows::new_SmsMessage__SWIG_1>(), true) {}

SmsMessage::SmsMessage(const SmsMessage* other)
    : OwnedProxy(sms_modelPINVOKE::Call<rows::new_SmsMessage__SWIG_0>(ProxyBase::getCPtr(other)),
                 true) {
    sms_modelPINVOKE::CheckAfter<rows::new_SmsMessage__SWIG_0>();
}

plat::DateTime::TimePoint SmsMessage::MessageTime() const {
    std::lock_guard lock(Mutex());
    if (!messageTimeCache_) {
        const auto when = SwigUtils::ObexTimeUtils::ObexString2DateTime(dateTime().value_or(""));
        // Every one of the 65,535 possible milliseconds counts, carrying into the seconds.
        messageTimeCache_ = when + std::chrono::milliseconds(millis());
    }
    return *messageTimeCache_;
}

void SmsMessage::ResetMessageTime() {
    std::lock_guard lock(Mutex());
    messageTimeCache_.reset();
}

#define SMS_FIELD(kind, name) SMS_DEFINE_##kind(SmsMessage, name)
#include "corepwa/sms_message_fields.def"

}  // namespace Brindlewave::Swig::sms_model
