#pragma once

// The runtime of the core's `obex` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/obex_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(ObexModule, Obex, obex, ObexPINVOKE)
}  // namespace Brindlewave::Swig
