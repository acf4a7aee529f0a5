// The registration entries of `contacts_model`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(contacts_model, contacts_model)
