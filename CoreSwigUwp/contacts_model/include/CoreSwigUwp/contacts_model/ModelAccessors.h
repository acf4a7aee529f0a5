#pragma once

// The accessors of the contacts model classes, generated from the core's field tables
// (corepwa/contact_fields.def and its siblings) so that the bridge and the stand-in cannot
// drift: each property NAME is read by NAME() and written by NAME(value). Texts are Text
// (none apart from empty) and keep their width; map, byte, timestamp and JSON properties are
// borrowed views (none when the core gives no address) and are written by copy.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/MapStringWString.h"

#define CONTACTS_DECLARE_VALUE(T, P, name) \
    [[nodiscard]] T name() const;          \
    void name(P value);
#define CONTACTS_DECLARE_WStr(name) CONTACTS_DECLARE_VALUE(Text, const Text&, name)
#define CONTACTS_DECLARE_NStr(name) CONTACTS_DECLARE_VALUE(Text, const Text&, name)
#define CONTACTS_DECLARE_I32(name) CONTACTS_DECLARE_VALUE(std::int32_t, std::int32_t, name)
#define CONTACTS_DECLARE_CallType(name) CONTACTS_DECLARE_VALUE(Type, Type, name)
#define CONTACTS_DECLARE_Bytes(name)                                              \
    CONTACTS_DECLARE_VALUE(std::shared_ptr<common::ByteVector>, const common::ByteVector*, \
                           name)
#define CONTACTS_DECLARE_Map(name)                                                      \
    CONTACTS_DECLARE_VALUE(std::shared_ptr<common::MapStringWString>,                   \
                           const common::MapStringWString*, name)
#define CONTACTS_DECLARE_Stamp(name) \
    CONTACTS_DECLARE_VALUE(std::shared_ptr<Timestamp>, const Timestamp*, name)
#define CONTACTS_DECLARE_Json(name)                                               \
    CONTACTS_DECLARE_VALUE(std::optional<SWIGTYPE_p_boost__shared_ptrT_Json__Value_t>, \
                           const SWIGTYPE_p_boost__shared_ptrT_Json__Value_t*, name)
