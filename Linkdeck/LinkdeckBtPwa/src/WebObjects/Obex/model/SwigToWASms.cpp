// The conversions of the core's messages and conversations.

#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

#include "WebObjects/Obex/model/ModelCopy.h"

namespace LinkdeckBtPwa::Obex::model {
using detail::Copy;
using detail::CopyAll;

std::shared_ptr<sms::SmsMessageUwp> SwigToWA::FromSwig(const CoreMessage* message) {
    auto out = std::make_shared<sms::SmsMessageUwp>();
    if (message == nullptr) {
        return out;
    }
#define LINKDECK_COPY_FIELD(type, name) out->put_##name(Copy(message->name()));
    LINKDECK_SMS_MESSAGE_UWP_FIELDS(LINKDECK_COPY_FIELD)
#undef LINKDECK_COPY_FIELD
    return out;
}

SwigToWA::Messages SwigToWA::FromSwig(const CoreMessages* messages) {
    return CopyAll<sms::SmsMessageUwp>(messages);
}

std::shared_ptr<sms::SmsConversationUwp> SwigToWA::FromSwig(const CoreConversation* conversation) {
    auto out = std::make_shared<sms::SmsConversationUwp>();
    if (conversation == nullptr) {
        return out;
    }
#define LINKDECK_COPY_FIELD(type, name) out->put_##name(Copy(conversation->name()));
    LINKDECK_SMS_CONVERSATION_UWP_FIELDS(LINKDECK_COPY_FIELD)
#undef LINKDECK_COPY_FIELD
    return out;
}

SwigToWA::Conversations SwigToWA::FromSwig(const CoreConversations* conversations) {
    return CopyAll<sms::SmsConversationUwp>(conversations);
}

sms::SmsType SwigToWA::FromSwig(CoreMessage::Type type) noexcept {
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value <= 3 ? static_cast<sms::SmsType>(value) : sms::SmsType::SMS;
}

sms::SmsStatus SwigToWA::FromSwig(CoreMessage::Status status) noexcept {
    const auto value = static_cast<std::int32_t>(status);
    return value >= 0 && value <= 5 ? static_cast<sms::SmsStatus>(value) : sms::SmsStatus::FAILED;
}

SwigToWA::CoreMessage::Type SwigToWA::ToSwig(sms::SmsType type) noexcept {
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value <= 3 ? static_cast<CoreMessage::Type>(value) : CoreMessage::Type::SMS;
}

}  // namespace LinkdeckBtPwa::Obex::model
