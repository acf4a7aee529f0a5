#pragma once

// One call of the core's call history, held under shared ownership like Contact. Its
// accessors check; the nested Timestamp is a plain structure whose accessors do not.
//
// TimeOfCall is the program's own: the timestamp's calendar fields (read year, month, day,
// hour, min, sec, each through a new view) as a date and time without time zone, or no value
// when they form none or cannot be read. TimeOfCallOrDefault is then the current local time.

#include <cstdint>
#include <memory>
#include <optional>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/contacts_model/ModelAccessors.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"
#include "plat/DateTime.h"

namespace Brindlewave::Swig::contacts_model {

class CallHistoryRecord : public OwnedProxy<contacts_modelPINVOKE, rows::delete_CallHistoryRecord> {
public:
    enum class Type : std::int32_t { Unknown = 0, Missed = 1, Received = 2, Dialed = 3 };

    class Timestamp
        : public OwnedProxy<contacts_modelPINVOKE, rows::delete_CallHistoryRecord_Timestamp> {
    public:
        // A new structure, all fields 0, owned.
        Timestamp();
        Timestamp(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
        Timestamp(Timestamp&&) = delete;
        Timestamp& operator=(Timestamp&&) = delete;

#define SMS_FIELD(kind, name) CONTACTS_DECLARE_##kind(name)
#include "corepwa/call_timestamp_fields.def"
    };

    // A new record with empty fields, owned. Unchecked.
    CallHistoryRecord();
    CallHistoryRecord(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    CallHistoryRecord(CallHistoryRecord&&) = delete;
    CallHistoryRecord& operator=(CallHistoryRecord&&) = delete;

    [[nodiscard]] std::optional<plat::DateTime::TimePoint> TimeOfCall() const;
    [[nodiscard]] plat::DateTime::TimePoint TimeOfCallOrDefault() const;

#define SMS_FIELD(kind, name) CONTACTS_DECLARE_##kind(name)
#include "corepwa/call_history_record_fields.def"
};

}  // namespace Brindlewave::Swig::contacts_model
