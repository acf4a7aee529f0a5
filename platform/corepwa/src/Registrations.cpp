// The registration entries of `common`; each other module defines its own in its folder.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(Common, common)
