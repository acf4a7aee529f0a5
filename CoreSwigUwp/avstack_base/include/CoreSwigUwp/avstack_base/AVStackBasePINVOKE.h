#pragma once

// The runtime of the core's `avstack_base` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/avstack_base_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(AVStackBaseModule, AVStackBase, avstack_base, AVStackBasePINVOKE)
}  // namespace Brindlewave::Swig
