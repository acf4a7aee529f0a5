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

#define CORE_SLOT(C, n, op, R, params, own_)               \
    template <>                                            \
    struct C::Slot<n> {                                    \
        using Entry = R(*) params;                         \
        static constexpr std::string_view operation = #op; \
        static constexpr bool own = own_;                  \
    };
#include "corepwa/bluetooth_slots.def"

}  // namespace corepwa::slots::bluetooth
