#pragma once

// The accessors of the model classes, generated from the core's field tables so that the
// bridge and the stand-in cannot drift: each property NAME is read by NAME() and written by
// NAME(value). Texts are Text (none apart from empty); list properties are borrowed views
// (none when the core gives no address) and are written by copy; the enumerations pass
// values without a member through unchanged.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/ByteVector.h"
#include "CoreSwigUwp/common/StringVector.h"
#include "CoreSwigUwp/common/WStringVector.h"

#define SMS_DECLARE_VALUE(T, P, name) \
    [[nodiscard]] T name() const;     \
    void name(P value);
#define SMS_DECLARE_WStr(name) SMS_DECLARE_VALUE(Text, const Text&, name)
#define SMS_DECLARE_NStr(name) SMS_DECLARE_VALUE(Text, const Text&, name)
#define SMS_DECLARE_U16(name) SMS_DECLARE_VALUE(std::uint16_t, std::uint16_t, name)
#define SMS_DECLARE_I32(name) SMS_DECLARE_VALUE(std::int32_t, std::int32_t, name)
#define SMS_DECLARE_Bool(name) SMS_DECLARE_VALUE(bool, bool, name)
#define SMS_DECLARE_Status(name) SMS_DECLARE_VALUE(Status, Status, name)
#define SMS_DECLARE_Type(name) SMS_DECLARE_VALUE(Type, Type, name)
#define SMS_DECLARE_Bytes(name) \
    SMS_DECLARE_VALUE(std::shared_ptr<common::ByteVector>, const common::ByteVector*, name)
#define SMS_DECLARE_Strs(name) \
    SMS_DECLARE_VALUE(std::shared_ptr<common::StringVector>, const common::StringVector*, name)
#define SMS_DECLARE_WStrs(name) \
    SMS_DECLARE_VALUE(std::shared_ptr<common::WStringVector>, const common::WStringVector*, name)
