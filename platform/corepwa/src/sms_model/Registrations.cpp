// The registration entries of `sms_model`.

#include "Registrations.h"

CORE_DEFINE_REGISTRATIONS(sms_model, sms_model)
