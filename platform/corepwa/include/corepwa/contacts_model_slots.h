#pragma once

// The slots of the `contacts_model` module's overridable classes (corepwa::slots::contacts_model),
// see slot_kinds.h and bluetooth_slots.h. A class's row group comes with its struct here.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::contacts_model {

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/contacts_model_slots.def"

}  // namespace corepwa::slots::contacts_model
