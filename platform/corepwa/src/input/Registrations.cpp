// The registration entries of `input`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(Input, input)
