#pragma once

// The core's OBEX date-time conversions, all static; nothing of them checks for a failure of
// the core. The core interns one date-time value per distinct text, so the handles
// obexTimeToPosixTime gives are never released.

#include <cstdint>
#include <optional>

#include "CoreSwigUwp/OpaqueHandle.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"

namespace Brindlewave::Swig::obex {

struct PosixTimeTag;

// A handle to a core date-time value; owns nothing.
class SWIGTYPE_p_boost__posix_time__ptime : public OpaqueHandle<PosixTimeTag> {
public:
    using OpaqueHandle::OpaqueHandle;

protected:
    SWIGTYPE_p_boost__posix_time__ptime() noexcept = default;
};

class ObexTime : public OwnedProxy<ObexPINVOKE, rows::delete_ObexTime> {
public:
    // The text without "-", ":" and a zone suffix, in the "yyyyMMddTHHmmss" form.
    [[nodiscard]] static Text cleanupObexTimeString(const Text& obexTime);
    // The core's date-time value of the text; none when the core gives no value.
    [[nodiscard]] static std::optional<SWIGTYPE_p_boost__posix_time__ptime> obexTimeToPosixTime(
        const Text& obexTime);
    // Local now shifted by `offset` seconds as an OBEX date-time text; none when the core
    // gives no text (a date outside years 1 to 9999).
    [[nodiscard]] static Text getNowDateTime(std::int32_t offset);

private:
    ObexTime(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    [[nodiscard]] static void* getCPtr(const ObexTime* time) noexcept {
        return ProxyBase::getCPtr(time);
    }
};

}  // namespace Brindlewave::Swig::obex
