#pragma once

// The runtime of the core's `input` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/input_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(InputModule, Input, input, InputPINVOKE)
}  // namespace Brindlewave::Swig
