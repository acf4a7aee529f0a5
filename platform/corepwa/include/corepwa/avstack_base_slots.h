#pragma once

// The slots of the `avstack_base` module's overridable classes (corepwa::slots::avstack_base), see
// slot_kinds.h.

#include <cstdint>

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::avstack_base {

CORE_SLOT_CLASS(IMediaElement, 10)
CORE_SLOT_CLASS(IMediaBuffer, 19)

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/avstack_base_slots.def"

}  // namespace corepwa::slots::avstack_base
