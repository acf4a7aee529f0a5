// The conversions of the core's messages and conversations.

#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

#include <algorithm>
#include <type_traits>

namespace LinkdeckBtPwa::Obex::model {
namespace {

// Model fields by what the core property gives: texts as they are, lists copied, byte
// vectors to bytes or null, enumerations mapped.
template <typename Core>
auto Copy(const Core& value) {
    if constexpr (std::is_same_v<Core, std::shared_ptr<Brindlewave::Swig::common::ByteVector>>) {
        return SwigToWA::FromSwig(value.get());
    } else if constexpr (std::is_same_v<Core, std::shared_ptr<Brindlewave::Swig::common::StringVector>> ||
                         std::is_same_v<Core, std::shared_ptr<Brindlewave::Swig::common::WStringVector>>) {
        return std::optional<std::vector<std::string>>(SwigToWA::FromSwig(value.get()));
    } else if constexpr (std::is_enum_v<Core>) {
        return SwigToWA::FromSwig(value);
    } else {
        return value;
    }
}

template <typename Model, typename CoreVector>
std::vector<std::shared_ptr<Model>> CopyAll(const CoreVector* items) {
    std::vector<std::shared_ptr<Model>> out;
    if (items == nullptr) {
        return out;
    }
    const std::int32_t count = items->Count();
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        out.push_back(SwigToWA::FromSwig(items->get(i).get()));
    }
    return out;
}

}  // namespace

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
