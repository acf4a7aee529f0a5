// The registration entries of `avstack_base`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(AVStackBase, avstack_base)
