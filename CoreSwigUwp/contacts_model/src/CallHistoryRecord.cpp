#include "CoreSwigUwp/contacts_model/CallHistoryRecord.h"

#include <fmt/format.h>

#include "Accessors.h"
#include "Common/SwigUtils/ObexTimeUtils.h"
#include "Common/Utils/DateTimeExtensions.h"
#include "plat/Clock.h"
#include "plat/Exception.h"

namespace Brindlewave::Swig::contacts_model {

CallHistoryRecord::Timestamp::Timestamp()
    : OwnedProxy(contacts_modelPINVOKE::Invoke<rows::new_CallHistoryRecord_Timestamp>(), true) {}

#define SMS_FIELD(kind, name) \
    CONTACTS_DEFINE_##kind(CallHistoryRecord::Timestamp, CallHistoryRecord_Timestamp, name)
#include "corepwa/call_timestamp_fields.def"

CallHistoryRecord::CallHistoryRecord()
    : OwnedProxy(contacts_modelPINVOKE::Invoke<rows::new_CallHistoryRecord>(), true) {}

std::optional<plat::DateTime::TimePoint> CallHistoryRecord::TimeOfCall() const {
    try {
        // Each field through a new view, as a record may be changed between the reads.
        const auto field = [this](std::int32_t (Timestamp::*read)() const) -> std::optional<std::int32_t> {
            const auto view = timestamp();
            if (view == nullptr) return std::nullopt;
            return ((*view).*read)();
        };
        const auto year = field(&Timestamp::year);
        const auto month = field(&Timestamp::month);
        const auto day = field(&Timestamp::day);
        const auto hour = field(&Timestamp::hour);
        const auto min = field(&Timestamp::min);
        const auto sec = field(&Timestamp::sec);
        if (!year || !month || !day || !hour || !min || !sec) return std::nullopt;
        // The OBEX form validates every field (year 1 to 9999, the month's days, 23:59:59) and
        // gives the wall-clock time without a zone; a negative or longer field breaks the
        // form and so is no time either.
        const auto text =
            fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}", *year, *month, *day, *hour, *min, *sec);
        return SwigUtils::ObexTimeUtils::ObexString2DateTime(text);
    } catch (const plat::Exception&) {
        // A history reader wants a missing time, not a throw, also when the record has no
        // timestamp or the core refused a read.
        return std::nullopt;
    }
}

plat::DateTime::TimePoint CallHistoryRecord::TimeOfCallOrDefault() const {
    if (const auto time = TimeOfCall()) {
        return *time;
    }
    return Utils::DateTimeExtensions::LocalNow(*plat::DefaultClock());
}

#define SMS_FIELD(kind, name) CONTACTS_DEFINE_##kind(CallHistoryRecord, CallHistoryRecord, name)
#include "corepwa/call_history_record_fields.def"

}  // namespace Brindlewave::Swig::contacts_model
