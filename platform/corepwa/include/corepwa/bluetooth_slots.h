#pragma once

// The slots of the `bluetooth` module's overridable classes (corepwa::slots::bluetooth), see
// slot_kinds.h.

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::bluetooth {

struct IBluetoothService {
    template <std::size_t N>
    struct Slot;
    static constexpr std::size_t kSlotCount = 4;
};

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/bluetooth_slots.def"

}  // namespace corepwa::slots::bluetooth
