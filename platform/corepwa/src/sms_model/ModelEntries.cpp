// The entries of SmsMessage, SmsConversation, MmsMessageSendParameters and the two vectors.

#include "ModelFieldEntries.h"
#include "SmsModelObjects.h"
#include "VectorEntries.h"

namespace plat::corepwa {

using namespace sms_model;

namespace {

std::shared_ptr<MessageCore> SelfSmsMessage(void* self, std::string_view entry) {
    return Messages::Of(self, kSmsMessage, entry);
}
std::shared_ptr<ConversationCore> SelfSmsConversation(void* self, std::string_view entry) {
    return Conversations::Of(self, kSmsConversation, entry);
}
MmsParametersCore* SelfMmsMessageSendParameters(void* self, std::string_view entry) {
    return Expect<MmsParametersCore>(self, kMmsMessageSendParameters, entry);
}

}  // namespace

#define SMS_SHIM(member) Shim<::corepwa::rows::sms_model::member, SmsModelCore>

#define SMS_VALUE_PAIR(Cls, name, GetT, SetT) \
    CORE_MODEL_VALUE_PAIR(sms_model, SmsModelCore, Cls, name, GetT, SetT)
#define SMS_VIEW_PAIR(Cls, name) CORE_MODEL_VIEW_PAIR(sms_model, SmsModelCore, Cls, name)
#define SMS_PAIR_WStr(Cls, name) SMS_VALUE_PAIR(Cls, name, char16_t*, const char16_t*)
#define SMS_PAIR_NStr(Cls, name) SMS_VALUE_PAIR(Cls, name, char*, const char*)
#define SMS_PAIR_U16(Cls, name) SMS_VALUE_PAIR(Cls, name, uint16_t, uint16_t)
#define SMS_PAIR_I32(Cls, name) SMS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define SMS_PAIR_Status(Cls, name) SMS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define SMS_PAIR_Type(Cls, name) SMS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define SMS_PAIR_Bool(Cls, name) SMS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define SMS_PAIR_Bytes(Cls, name) SMS_VIEW_PAIR(Cls, name)
#define SMS_PAIR_Strs(Cls, name) SMS_VIEW_PAIR(Cls, name)
#define SMS_PAIR_WStrs(Cls, name) SMS_VIEW_PAIR(Cls, name)

// ---- SmsMessage ---------------------------------------------------------------------------
CORE_DEFINE_IN(sms_model, void*, new_SmsMessage__SWIG_0, (void* other)) {
    return SMS_SHIM(new_SmsMessage__SWIG_0)([&](auto entry) {
        const auto& from =
            *ExpectArgument<std::shared_ptr<MessageCore>>(other, kSmsMessage, entry, "other");
        return NewShared(from->Snapshot(), kSmsMessage);
    });
}
CORE_DEFINE_IN(sms_model, void*, new_SmsMessage__SWIG_1, ()) {
    return SMS_SHIM(new_SmsMessage__SWIG_1)(
        [&](auto) { return NewShared(MessageFields{}, kSmsMessage); });
}
CORE_DEFINE_IN(sms_model, void, delete_SmsMessage, (void* self)) {
    SMS_SHIM(delete_SmsMessage)
    ([&](auto entry) { Messages::DeleteHandle(self, kSmsMessage, entry); });
}
#define SMS_FIELD(kind, name) SMS_PAIR_##kind(SmsMessage, name)
#include "corepwa/sms_message_fields.def"

// ---- SmsConversation ----------------------------------------------------------------------
CORE_DEFINE_IN(sms_model, void*, new_SmsConversation__SWIG_0, (void* other)) {
    return SMS_SHIM(new_SmsConversation__SWIG_0)([&](auto entry) {
        const auto& from = *ExpectArgument<std::shared_ptr<ConversationCore>>(
            other, kSmsConversation, entry, "other");
        return NewShared(from->Snapshot(), kSmsConversation);
    });
}
CORE_DEFINE_IN(sms_model, void*, new_SmsConversation__SWIG_1, ()) {
    return SMS_SHIM(new_SmsConversation__SWIG_1)([&](auto) {
        return NewShared(ConversationFields{}, kSmsConversation);
    });
}
CORE_DEFINE_IN(sms_model, void, delete_SmsConversation, (void* self)) {
    SMS_SHIM(delete_SmsConversation)
    ([&](auto entry) { Conversations::DeleteHandle(self, kSmsConversation, entry); });
}
#define SMS_FIELD(kind, name) SMS_PAIR_##kind(SmsConversation, name)
#include "corepwa/sms_conversation_fields.def"

// ---- MmsMessageSendParameters -------------------------------------------------------------
CORE_DEFINE_IN(sms_model, void*, new_MmsMessageSendParameters, ()) {
    return SMS_SHIM(new_MmsMessageSendParameters)([&](auto) -> void* {
        return Adopt(std::make_unique<MmsParametersCore>(), kMmsMessageSendParameters);
    });
}
CORE_DEFINE_IN(sms_model, void, delete_MmsMessageSendParameters, (void* self)) {
    SMS_SHIM(delete_MmsMessageSendParameters)
    ([&](auto entry) {
        if (self == nullptr ||
            !Registry::Instance().ExpectObject(self, kMmsMessageSendParameters, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, kMmsMessageSendParameters);
        delete static_cast<MmsParametersCore*>(self);
    });
}
#define SMS_FIELD(kind, name) SMS_PAIR_##kind(MmsMessageSendParameters, name)
#include "corepwa/mms_parameters_fields.def"

// ---- the vectors --------------------------------------------------------------------------
#define CORE_VEC_MODULE sms_model
#define CORE_VEC_ROWS ::corepwa::rows::sms_model
#define CORE_VEC_CORE SmsModelCore
CORE_VECTOR_BASE(SmsMessageVector, MessageVectorData, MessageElement, void*, void*)
CORE_VECTOR_BASE(SmsConversationVector, ConversationVectorData, ConversationElement, void*, void*)

}  // namespace plat::corepwa
