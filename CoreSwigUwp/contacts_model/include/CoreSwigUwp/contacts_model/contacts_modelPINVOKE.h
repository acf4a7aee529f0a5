#pragma once

// The runtime of the core's `contacts_model` module: its registrations and its entry table.

#include "CoreSwigUwp/ModuleRegistrations.h"
#include "corepwa/contacts_model_rows.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_RUNTIME(ContactsModelModule, contacts_model, contacts_model,
                                contacts_modelPINVOKE)
}  // namespace Brindlewave::Swig
