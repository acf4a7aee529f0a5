#pragma once

// The slots of the `sms_model` module's overridable classes (corepwa::slots::sms_model), see
// slot_kinds.h and bluetooth_slots.h. A class's row group comes with its struct here.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::sms_model {

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/sms_model_slots.def"

}  // namespace corepwa::slots::sms_model
