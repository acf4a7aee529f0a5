#pragma once

// The slots of the `obex` module's overridable classes (corepwa::slots::obex), see
// slot_kinds.h and bluetooth_slots.h. A class's row group comes with its struct here.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::obex {

struct Sms {
    template <std::size_t N>
    struct Slot;
    static constexpr std::size_t kSlotCount = 23;
};

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/obex_slots.def"

}  // namespace corepwa::slots::obex
