#pragma once

// The runtime of the core's `common` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRuntime.h"
#include "corepwa/common_rows.h"

namespace Brindlewave::Swig {

// The registration entries of `common` (suffix Common).
struct CommonModule {
    static constexpr auto RegisterExceptionCallbacks = &SWIGRegisterExceptionCallbacks_Common;
    // Bound to the entry SWIGRegisterExceptionArgumentCallbacks_Common.
    static constexpr auto RegisterExceptionArgumentCallbacks =
        &SWIGRegisterExceptionArgumentCallbacks_Common;
    static constexpr auto RegisterStringCallback = &SWIGRegisterStringCallback_Common;
    static constexpr auto RegisterWStringCallback = &SWIGRegisterWStringCallback_Common;
};

namespace common {
using CommonPINVOKE = ModuleRuntime<CommonModule>;
// The rows of the module's entry table.
namespace rows = ::corepwa::rows::common;
}  // namespace common

}  // namespace Brindlewave::Swig
