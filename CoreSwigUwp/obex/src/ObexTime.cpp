#include "CoreSwigUwp/obex/ObexTime.h"

namespace Brindlewave::Swig::obex {

Text ObexTime::cleanupObexTimeString(const Text& obexTime) {
    return ObexPINVOKE::InvokeText<rows::ObexTime_cleanupObexTimeString>(NarrowArg(obexTime));
}

std::optional<SWIGTYPE_p_boost__posix_time__ptime> ObexTime::obexTimeToPosixTime(
    const Text& obexTime) {
    void* value = ObexPINVOKE::Invoke<rows::ObexTime_obexTimeToPosixTime>(NarrowArg(obexTime));
    if (value == nullptr) return std::nullopt;
    return SWIGTYPE_p_boost__posix_time__ptime(value, false);
}

Text ObexTime::getNowDateTime(std::int32_t offset) {
    return ObexPINVOKE::InvokeText<rows::ObexTime_getNowDateTime>(offset);
}

}  // namespace Brindlewave::Swig::obex
