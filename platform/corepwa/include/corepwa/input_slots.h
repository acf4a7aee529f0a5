#pragma once

// The slots of the `input` module's overridable classes (corepwa::slots::input), see
// slot_kinds.h and bluetooth_slots.h. A class's row group comes with its struct here.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::input {

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/input_slots.def"

}  // namespace corepwa::slots::input
