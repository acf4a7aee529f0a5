#pragma once

// The stand-in core's objects of the `sms_model` module: messages and conversations under
// shared ownership (SharedObjects.h), the plain MMS send parameters, and the vectors of the
// two shared kinds.
//
// Every property is a field of a record generated from the module's field tables. Scalar and
// text fields are read and written under the object's mutex; list fields are views handed out
// by address, and like every vector of the core their contents are not locked.

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "CallbackClasses.h"
#include "Objects.h"
#include "ModelObject.h"
#include "SharedObjects.h"
#include "corepwa/sms_model_rows.h"

namespace plat::corepwa::sms_model {

namespace rows = ::corepwa::rows::sms_model;

inline constexpr ClassId kSmsMessage{"SmsMessage"};
inline constexpr ClassId kSmsMessageObject{"SmsMessage object"};
inline constexpr ClassId kSmsConversation{"SmsConversation"};
inline constexpr ClassId kSmsConversationObject{"SmsConversation object"};
inline constexpr ClassId kMmsMessageSendParameters{"MmsMessageSendParameters"};
inline constexpr ClassId kSmsMessageVector{"SmsMessageVector"};
inline constexpr ClassId kSmsConversationVector{"SmsConversationVector"};

// How each kind of the field tables is stored, and the class of a view of it.
namespace fields {
using WStr = WideText;
using NStr = NarrowText;
using U16 = std::uint16_t;
using I32 = std::int32_t;
using Status = std::int32_t;
using Type = std::int32_t;
using Bool = bool;
using Bytes = ByteVectorData;
using Strs = StringVectorData;
using WStrs = WStringVectorData;

template <class T>
inline constexpr bool kIsView =
    std::is_same_v<T, Bytes> || std::is_same_v<T, Strs> || std::is_same_v<T, WStrs>;
template <class T>
inline constexpr const ClassId* kViewClass = nullptr;
template <>
inline constexpr const ClassId* kViewClass<Bytes> = &kByteVector;
template <>
inline constexpr const ClassId* kViewClass<Strs> = &kStringVector;
template <>
inline constexpr const ClassId* kViewClass<WStrs> = &kWStringVector;
}  // namespace fields

struct MessageFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/sms_message_fields.def"
};
struct ConversationFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/sms_conversation_fields.def"
};
struct MmsParametersFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/mms_parameters_fields.def"
};


using ::plat::corepwa::ModelObject;
using ::plat::corepwa::SharedElement;

using MessageCore = ModelObject<MessageFields>;
using ConversationCore = ModelObject<ConversationFields>;
using MmsParametersCore = ModelObject<MmsParametersFields>;
using Messages = SharedObjects<MessageCore>;
using Conversations = SharedObjects<ConversationCore>;

// The class a model object is recorded under: the owner of the views of its list fields.
// Only the module's three records have one.
template <class Fields>
struct ObjectClassOf;
template <>
struct ObjectClassOf<MessageFields> {
    static constexpr const ClassId& value = kSmsMessageObject;
};
template <>
struct ObjectClassOf<ConversationFields> {
    static constexpr const ClassId& value = kSmsConversationObject;
};
template <>
struct ObjectClassOf<MmsParametersFields> {
    static constexpr const ClassId& value = kMmsMessageSendParameters;
};

// A list field of `object` handed out by address, recorded as a view owned by the object.
// Recorded when first handed out rather than when the object is made: a listing makes
// hundreds of objects whose lists nobody reads, and only a handed-out address can come back.
template <class Fields, class T>
T* PublishView(ModelObject<Fields>& object, T& field) {
    static_assert(fields::kIsView<T>);
    Registry::Instance().AddView(&field, *fields::kViewClass<T>,
                                 {&object, &ObjectClassOf<Fields>::value});
    return &field;
}

// A new shared model object, recorded under its class.
template <class Fields>
std::shared_ptr<ModelObject<Fields>> MakeShared(const Fields& from) {
    return SharedObjects<ModelObject<Fields>>::Make(ObjectClassOf<Fields>::value, from);
}

// A new shared model object and its first handle, at `level`.
template <class Fields>
void* NewShared(const Fields& from, const ClassId& level) {
    return SharedObjects<ModelObject<Fields>>::NewHandle(MakeShared(from), level);
}

using MessageElement = SharedElement<MessageCore, kSmsMessage>;
using ConversationElement = SharedElement<ConversationCore, kSmsConversation>;
using MessageVectorData = std::vector<std::shared_ptr<MessageCore>>;
using ConversationVectorData = std::vector<std::shared_ptr<ConversationCore>>;

}  // namespace plat::corepwa::sms_model

namespace plat::corepwa::callbacks {

// How the module's objects cross in its callback families: messages and conversations as new
// counted references, vectors as copies the receiver owns.
template <class Core, const ClassId& Level, const char* Name>
struct SharedModelObject {
    static void* Copy(void* handle, std::string_view entry) {
        return SharedObjects<Core>::NewHandle(SharedObjects<Core>::Of(handle, Level, entry), Level);
    }
    static std::string Describe(void* handle, std::string_view entry);
};

inline constexpr char kSmsMessageName[] = "SmsMessage";
inline constexpr char kSmsConversationName[] = "SmsConversation";

template <>
struct SharedObject<abi::SmsMessage>
    : SharedModelObject<sms_model::MessageCore, sms_model::kSmsMessage, kSmsMessageName> {};
template <>
struct SharedObject<abi::SmsConversation>
    : SharedModelObject<sms_model::ConversationCore, sms_model::kSmsConversation,
                        kSmsConversationName> {};

#define SMS_CB_VECTOR(V)                                                          \
    template <>                                                                   \
    struct OwnedObject<abi::V> {                                                  \
        static void* Copy(void* address) {                                        \
            return CORE_FN(sms_model, new_##V##__SWIG_1)(address);                \
        }                                                                         \
        static std::string Describe(void* address, std::string_view) {            \
            return fmt::format(#V "({})", CORE_FN(sms_model, V##_size)(address)); \
        }                                                                         \
    };
SMS_CB_VECTOR(SmsMessageVector)
SMS_CB_VECTOR(SmsConversationVector)
#undef SMS_CB_VECTOR

}  // namespace plat::corepwa::callbacks
