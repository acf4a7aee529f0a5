#pragma once

// The slots of the `avstack_base` module's overridable classes (corepwa::slots::avstack_base), see
// slot_kinds.h and bluetooth_slots.h. A class's row group comes with its struct here.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::avstack_base {

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/avstack_base_slots.def"

}  // namespace corepwa::slots::avstack_base
