// The entries of Contact, ContactEntry, CallHistoryRecord, its Timestamp and the three vectors.

#include <nlohmann/json.hpp>

#include "ContactsModelObjects.h"
#include "ModelFieldEntries.h"
#include "VectorEntries.h"

namespace plat::corepwa {

using namespace contacts_model;

namespace contacts_model {

std::shared_ptr<ContactCore> MakeContact(ContactFields fields) {
    nlohmann::ordered_json json;
    json["handle"] = fields.handle.value_or("");
    json["name"] = ToUtf8(fields.name.value_or(u""));
    json["org"] = ToUtf8(fields.org.value_or(u""));
    json["mainNumber"] = fields.mainNumber.value_or("");
    auto& numbers = json["numbers"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields.numbers) numbers[key] = ToUtf8(value.value_or(u""));
    json["imageType"] = fields.imageType.value_or("");
    json["imageUrl"] = ToUtf8(fields.imageUrl.value_or(u""));
    json["version"] = fields.version;
    // Replacement characters for what does not convert, never a throw from the dump.
    fields.fullJson = std::make_shared<JsonValue>(
        JsonValue{json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    return MakeShared(fields, kContactObject);
}

}  // namespace contacts_model

namespace {

std::shared_ptr<ContactCore> SelfContact(void* self, std::string_view entry) {
    return SharedObjects<ContactCore>::Of(self, kContact, entry);
}
std::shared_ptr<ContactEntryCore> SelfContactEntry(void* self, std::string_view entry) {
    return SharedObjects<ContactEntryCore>::Of(self, kContactEntry, entry);
}
std::shared_ptr<CallHistoryRecordCore> SelfCallHistoryRecord(void* self, std::string_view entry) {
    return SharedObjects<CallHistoryRecordCore>::Of(self, kCallHistoryRecord, entry);
}

}  // namespace

#define CONTACTS_SHIM(member) Shim<::corepwa::rows::contacts_model::member, ContactsModelCore>

#define CONTACTS_VALUE_PAIR(Cls, name, GetT, SetT) \
    CORE_MODEL_VALUE_PAIR(contacts_model, ContactsModelCore, Cls, name, GetT, SetT)
#define CONTACTS_VIEW_PAIR(Cls, name) \
    CORE_MODEL_VIEW_PAIR(contacts_model, ContactsModelCore, Cls, name)
#define CONTACTS_PAIR_WStr(Cls, name) CONTACTS_VALUE_PAIR(Cls, name, char16_t*, const char16_t*)
#define CONTACTS_PAIR_NStr(Cls, name) CONTACTS_VALUE_PAIR(Cls, name, char*, const char*)
#define CONTACTS_PAIR_I32(Cls, name) CONTACTS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define CONTACTS_PAIR_CallType(Cls, name) CONTACTS_VALUE_PAIR(Cls, name, int32_t, int32_t)
#define CONTACTS_PAIR_Bytes(Cls, name) CONTACTS_VIEW_PAIR(Cls, name)
#define CONTACTS_PAIR_Map(Cls, name) CONTACTS_VIEW_PAIR(Cls, name)
#define CONTACTS_PAIR_Stamp(Cls, name) CONTACTS_VIEW_PAIR(Cls, name)
#define CONTACTS_PAIR_Json(Cls, name) CONTACTS_VIEW_PAIR(Cls, name)

// ---- Contact ------------------------------------------------------------------------------
CORE_DEFINE_IN(contacts_model, void*, new_Contact__SWIG_0, ()) {
    return CONTACTS_SHIM(new_Contact__SWIG_0)(
        [&](auto) { return NewShared(ContactFields{}, kContactObject, kContact); });
}
CORE_DEFINE_IN(contacts_model, void*, new_Contact__SWIG_1, (void* contact)) {
    return CONTACTS_SHIM(new_Contact__SWIG_1)([&](auto entry) {
        const auto& from =
            *ExpectArgument<std::shared_ptr<ContactCore>>(contact, kContact, entry, "contact");
        return NewShared(from->Snapshot(), kContactObject, kContact);
    });
}
CORE_DEFINE_IN(contacts_model, void, delete_Contact, (void* self)) {
    CONTACTS_SHIM(delete_Contact)
    ([&](auto entry) { SharedObjects<ContactCore>::DeleteHandle(self, kContact, entry); });
}
// A contact is valid when the phone gave it a handle or a name.
CORE_DEFINE_IN(contacts_model, int32_t, Contact_isValid, (void* self)) {
    return CONTACTS_SHIM(Contact_isValid)([&](auto entry) {
        const auto fields = SelfContact(self, entry)->Snapshot();
        const bool valid = !fields.handle.value_or("").empty() || !fields.name.value_or(u"").empty();
        return Control::Instance().FromBool(valid);
    });
}
#define SMS_FIELD(kind, name) CONTACTS_PAIR_##kind(Contact, name)
#include "corepwa/contact_fields.def"

// ---- ContactEntry -------------------------------------------------------------------------
CORE_DEFINE_IN(contacts_model, void*, new_ContactEntry, ()) {
    return CONTACTS_SHIM(new_ContactEntry)([&](auto) {
        return NewShared(ContactEntryFields{}, kContactEntryObject, kContactEntry);
    });
}
CORE_DEFINE_IN(contacts_model, void, delete_ContactEntry, (void* self)) {
    CONTACTS_SHIM(delete_ContactEntry)
    ([&](auto entry) {
        SharedObjects<ContactEntryCore>::DeleteHandle(self, kContactEntry, entry);
    });
}
#define SMS_FIELD(kind, name) CONTACTS_PAIR_##kind(ContactEntry, name)
#include "corepwa/contact_entry_fields.def"

// ---- CallHistoryRecord --------------------------------------------------------------------
CORE_DEFINE_IN(contacts_model, void*, new_CallHistoryRecord, ()) {
    return CONTACTS_SHIM(new_CallHistoryRecord)([&](auto) {
        return NewShared(CallHistoryRecordFields{}, kCallHistoryRecordObject, kCallHistoryRecord);
    });
}
CORE_DEFINE_IN(contacts_model, void, delete_CallHistoryRecord, (void* self)) {
    CONTACTS_SHIM(delete_CallHistoryRecord)
    ([&](auto entry) {
        SharedObjects<CallHistoryRecordCore>::DeleteHandle(self, kCallHistoryRecord, entry);
    });
}
#define SMS_FIELD(kind, name) CONTACTS_PAIR_##kind(CallHistoryRecord, name)
#include "corepwa/call_history_record_fields.def"

// ---- CallHistoryRecord::Timestamp, plain and unlocked like the core's structure -----------
CORE_DEFINE_IN(contacts_model, void*, new_CallHistoryRecord_Timestamp, ()) {
    return CONTACTS_SHIM(new_CallHistoryRecord_Timestamp)([&](auto) -> void* {
        return Adopt(std::make_unique<TimestampFields>(), kCallHistoryRecordTimestamp);
    });
}
CORE_DEFINE_IN(contacts_model, void, delete_CallHistoryRecord_Timestamp, (void* self)) {
    CONTACTS_SHIM(delete_CallHistoryRecord_Timestamp)
    ([&](auto entry) {
        if (self == nullptr ||
            !Registry::Instance().ExpectObject(self, kCallHistoryRecordTimestamp, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, kCallHistoryRecordTimestamp);
        delete static_cast<TimestampFields*>(self);
    });
}
#define SMS_FIELD(kind, name)                                                                 \
    CORE_DEFINE_IN(contacts_model, int32_t, CallHistoryRecord_Timestamp_##name##_get,         \
                   (void* self)) {                                                            \
        return CONTACTS_SHIM(CallHistoryRecord_Timestamp_##name##_get)([&](auto entry) {      \
            return Expect<TimestampFields>(self, kCallHistoryRecordTimestamp, entry)->name;   \
        });                                                                                   \
    }                                                                                         \
    CORE_DEFINE_IN(contacts_model, void, CallHistoryRecord_Timestamp_##name##_set,            \
                   (void* self, int32_t value)) {                                             \
        CONTACTS_SHIM(CallHistoryRecord_Timestamp_##name##_set)([&](auto entry) {             \
            Expect<TimestampFields>(self, kCallHistoryRecordTimestamp, entry)->name = value;  \
        });                                                                                   \
    }
#include "corepwa/call_timestamp_fields.def"

// ---- the vectors --------------------------------------------------------------------------
#define CORE_VEC_MODULE contacts_model
#define CORE_VEC_ROWS ::corepwa::rows::contacts_model
#define CORE_VEC_CORE ContactsModelCore
CORE_VECTOR_BASE(ContactVector, ContactVectorData, ContactElement, void*, void*)
CORE_VECTOR_BASE(ContactEntryVector, ContactEntryVectorData, ContactEntryElement, void*, void*)
CORE_VECTOR_BASE(CallHistoryRecordVector, CallHistoryRecordVectorData, CallHistoryRecordElement,
                 void*, void*)

namespace contacts_model {

void* NewContactVector(ContactVectorData data) {
    return Ops_ContactVector::Make(std::move(data));
}
void* NewContactEntryVector(ContactEntryVectorData data) {
    return Ops_ContactEntryVector::Make(std::move(data));
}
void* NewCallHistoryRecordVector(CallHistoryRecordVectorData data) {
    return Ops_CallHistoryRecordVector::Make(std::move(data));
}
void DeleteContactVector(void* vector) {
    Ops_ContactVector::Delete(vector, "session");
}
void DeleteContactEntryVector(void* vector) {
    Ops_ContactEntryVector::Delete(vector, "session");
}
void DeleteCallHistoryRecordVector(void* vector) {
    Ops_CallHistoryRecordVector::Delete(vector, "session");
}

}  // namespace contacts_model

}  // namespace plat::corepwa
