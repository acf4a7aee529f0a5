#pragma once

// The runtime of the core's `sms_model` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/sms_model_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(SmsModelModule, sms_model, sms_model, sms_modelPINVOKE)
}  // namespace Brindlewave::Swig
