// The registration entries of `obex`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(Obex, obex)
