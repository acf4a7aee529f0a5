// The entries of SmsMessage, SmsConversation, MmsMessageSendParameters and the two vectors.

#include "Control.h"
#include "ModuleCallbacks.h"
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

// How a scalar or text field crosses: out as the core's result, in from the argument.
char16_t* Out(const WideText& value) {
    return CallbacksOf(ModuleId::sms_model).MakeWString(value);
}
char* Out(const NarrowText& value) {
    return CallbacksOf(ModuleId::sms_model).MakeString(value);
}
std::int32_t Out(bool value) {
    return Control::Instance().FromBool(value);
}
template <class T>
requires std::is_integral_v<T> T Out(T value) {
    return value;
}

template <class T>
T In(const char16_t* value) {
    return Wide(value);
}
template <class T>
T In(const char* value) {
    return Narrow(value);
}
template <class T, class A>
requires std::is_integral_v<A> T In(A value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value != 0;
    } else {
        return value;
    }
}

// A list field written through its setter: the core copies the given list in place, so views
// handed out before stay valid. A null list is refused where the row checks, and empties
// the field where it does not.
template <class Row, class T>
void WriteView(T& field, void* value, std::string_view entry) {
    if (value == nullptr && !Row::checks) {
        field.clear();
        return;
    }
    const T copy = *ExpectArgument<T>(value, *fields::kViewClass<T>, entry, "value");
    field = copy;
}

}  // namespace

#define SMS_SHIM(member) Shim<::corepwa::rows::sms_model::member, SmsModelCore>

#define SMS_VALUE_PAIR(Cls, name, GetT, SetT)                                       \
    CORE_DEFINE_IN(sms_model, GetT, Cls##_##name##_get, (void* self)) {             \
        return SMS_SHIM(Cls##_##name##_get)([&](auto entry) {                       \
            const auto object = Self##Cls(self, entry);                             \
            auto value = [&] {                                                      \
                std::lock_guard lock(object->mutex);                                \
                return object->fields.name;                                         \
            }();                                                                    \
            return Out(value);                                                      \
        });                                                                         \
    }                                                                               \
    CORE_DEFINE_IN(sms_model, void, Cls##_##name##_set, (void* self, SetT value)) { \
        SMS_SHIM(Cls##_##name##_set)                                                \
        ([&](auto entry) {                                                          \
            const auto object = Self##Cls(self, entry);                             \
            auto converted = In<decltype(object->fields.name)>(value);              \
            std::lock_guard lock(object->mutex);                                    \
            object->fields.name = std::move(converted);                             \
        });                                                                         \
    }
#define SMS_VIEW_PAIR(Cls, name)                                                        \
    CORE_DEFINE_IN(sms_model, void*, Cls##_##name##_get, (void* self)) {                \
        return SMS_SHIM(Cls##_##name##_get)(                                            \
            [&](auto entry) -> void* {                                                  \
                const auto& object = Self##Cls(self, entry);                            \
                return PublishView(*object, object->fields.name);                       \
            });                                                                         \
    }                                                                                   \
    CORE_DEFINE_IN(sms_model, void, Cls##_##name##_set, (void* self, void* value)) {    \
        SMS_SHIM(Cls##_##name##_set)                                                    \
        ([&](auto entry) {                                                              \
            WriteView<::corepwa::rows::sms_model::Cls##_##name##_set>(                  \
                Self##Cls(self, entry)->fields.name, value, entry);                     \
        });                                                                             \
    }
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
