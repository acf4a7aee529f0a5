#pragma once

// The stand-in core's objects of the `contacts_model` module: contacts, phonebook headers and
// call-history records under shared ownership (SharedObjects.h), the plain call timestamp,
// the opaque JSON value a contact keeps, and the vectors of the three shared kinds.
//
// Every property is a field of a record generated from the module's field tables. Scalar and
// text fields are read and written under the object's mutex; map, byte, timestamp and JSON
// fields are views handed out by address, and like every vector of the core their contents
// are not locked.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "CallbackClasses.h"
#include "Objects.h"
#include "ModelObject.h"
#include "SharedObjects.h"
#include "corepwa/contacts_model_rows.h"

namespace plat::corepwa::contacts_model {

inline constexpr ClassId kContact{"Contact"};
inline constexpr ClassId kContactObject{"Contact object"};
inline constexpr ClassId kContactEntry{"ContactEntry"};
inline constexpr ClassId kContactEntryObject{"ContactEntry object"};
inline constexpr ClassId kCallHistoryRecord{"CallHistoryRecord"};
inline constexpr ClassId kCallHistoryRecordObject{"CallHistoryRecord object"};
inline constexpr ClassId kCallHistoryRecordTimestamp{"CallHistoryRecord_Timestamp"};
inline constexpr ClassId kJsonValue{"Json::Value pointer"};
inline constexpr ClassId kContactVector{"ContactVector"};
inline constexpr ClassId kContactEntryVector{"ContactEntryVector"};
inline constexpr ClassId kCallHistoryRecordVector{"CallHistoryRecordVector"};

// The JSON text of what the core parsed for one contact; opaque to the program.
struct JsonValue {
    std::string text;
};

struct TimestampFields {
#define SMS_FIELD(kind, name) std::int32_t name = 0;
#include "corepwa/call_timestamp_fields.def"
};

// How each kind of the field tables is stored, and the class of a view of it.
namespace fields {
using WStr = WideText;
using NStr = NarrowText;
using I32 = std::int32_t;
using CallType = std::int32_t;
using Bytes = ByteVectorData;
using Map = std::map<std::string, WideText>;
using Stamp = TimestampFields;
using Json = std::shared_ptr<JsonValue>;

template <class T>
inline constexpr const ClassId* kViewClass = nullptr;
template <>
inline constexpr const ClassId* kViewClass<Bytes> = &kByteVector;
template <>
inline constexpr const ClassId* kViewClass<Map> = &kMapStringWString;
template <>
inline constexpr const ClassId* kViewClass<Stamp> = &kCallHistoryRecordTimestamp;
template <>
inline constexpr const ClassId* kViewClass<Json> = &kJsonValue;
template <class T>
inline constexpr bool kIsView = std::is_same_v<T, Bytes> || std::is_same_v<T, Map> ||
                                std::is_same_v<T, Stamp> || std::is_same_v<T, Json>;
}  // namespace fields

struct ContactFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/contact_fields.def"
};
struct ContactEntryFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/contact_entry_fields.def"
};
struct CallHistoryRecordFields {
#define SMS_FIELD(kind, name) fields::kind name{};
#include "corepwa/call_history_record_fields.def"
};


using ContactCore = ModelObject<ContactFields>;
using ContactEntryCore = ModelObject<ContactEntryFields>;
using CallHistoryRecordCore = ModelObject<CallHistoryRecordFields>;

// Records the view fields of `object` as views owned by it (after it is registered).
template <class Fields>
void PublishViews(ModelObject<Fields>& object, const ClassId& owner) {
    const Registry::Key key{&object, &owner};
    auto publish = [&](auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (fields::kIsView<T>) {
            Registry::Instance().AddView(&field, *fields::kViewClass<T>, key);
        }
    };
    (void)publish;
    if constexpr (std::is_same_v<Fields, ContactFields>) {
#define SMS_FIELD(kind, name) publish(object.fields.name);
#include "corepwa/contact_fields.def"
    } else if constexpr (std::is_same_v<Fields, CallHistoryRecordFields>) {
#define SMS_FIELD(kind, name) publish(object.fields.name);
#include "corepwa/call_history_record_fields.def"
    }
}

// A view field of `object` handed out by address: recorded already, when the object was made.
template <class Fields, class T>
T* PublishView(ModelObject<Fields>& /*object*/, T& field) {
    return &field;
}

// A new shared object, its views published.
template <class Fields>
std::shared_ptr<ModelObject<Fields>> MakeShared(const Fields& from, const ClassId& objectClass) {
    auto object = SharedObjects<ModelObject<Fields>>::Make(objectClass, from);
    PublishViews(*object, objectClass);
    return object;
}
// ... as a handle at `level`.
template <class Fields>
void* NewShared(const Fields& from, const ClassId& objectClass, const ClassId& level) {
    return SharedObjects<ModelObject<Fields>>::NewHandle(MakeShared(from, objectClass), level);
}

// A contact as the core builds one: its JSON value the text of what was parsed.
[[nodiscard]] std::shared_ptr<ContactCore> MakeContact(ContactFields fields);

using ContactElement = SharedElement<ContactCore, kContact>;
using ContactEntryElement = SharedElement<ContactEntryCore, kContactEntry>;
using CallHistoryRecordElement = SharedElement<CallHistoryRecordCore, kCallHistoryRecord>;
using ContactVectorData = std::vector<std::shared_ptr<ContactCore>>;
using ContactEntryVectorData = std::vector<std::shared_ptr<ContactEntryCore>>;
using CallHistoryRecordVectorData = std::vector<std::shared_ptr<CallHistoryRecordCore>>;

// A new vector of the given objects, owned by the caller (the session hands it to a callback,
// which copies it, and then deletes it).
[[nodiscard]] void* NewContactVector(ContactVectorData data);
[[nodiscard]] void* NewContactEntryVector(ContactEntryVectorData data);
[[nodiscard]] void* NewCallHistoryRecordVector(CallHistoryRecordVectorData data);
void DeleteContactVector(void* vector);
void DeleteContactEntryVector(void* vector);
void DeleteCallHistoryRecordVector(void* vector);

}  // namespace plat::corepwa::contacts_model

namespace plat::corepwa::callbacks {

template <class Core, const ClassId& Level>
struct SharedContactsObject {
    static void* Copy(void* handle, std::string_view entry) {
        return SharedObjects<Core>::NewHandle(SharedObjects<Core>::Of(handle, Level, entry), Level);
    }
    static std::string Describe(void* handle, std::string_view entry) {
        const auto fields = SharedObjects<Core>::Of(handle, Level, entry)->Snapshot();
        return fmt::format("{}({})", Level.name, fields.handle.value_or("<null>"));
    }
};

template <>
struct SharedObject<abi::Contact>
    : SharedContactsObject<contacts_model::ContactCore, contacts_model::kContact> {};
template <>
struct SharedObject<abi::ContactEntry>
    : SharedContactsObject<contacts_model::ContactEntryCore, contacts_model::kContactEntry> {};

#define CONTACTS_CB_VECTOR(V)                                                          \
    template <>                                                                        \
    struct OwnedObject<abi::V> {                                                       \
        static void* Copy(void* address) {                                             \
            return CORE_FN(contacts_model, new_##V##__SWIG_1)(address);                \
        }                                                                              \
        static std::string Describe(void* address, std::string_view) {                 \
            return fmt::format(#V "({})", CORE_FN(contacts_model, V##_size)(address)); \
        }                                                                              \
    };
CONTACTS_CB_VECTOR(ContactVector)
CONTACTS_CB_VECTOR(ContactEntryVector)
CONTACTS_CB_VECTOR(CallHistoryRecordVector)
#undef CONTACTS_CB_VECTOR

}  // namespace plat::corepwa::callbacks
