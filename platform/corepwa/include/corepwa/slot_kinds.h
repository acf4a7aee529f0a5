#pragma once

// The slots of overridable classes as types, from a module's `<module>_slots.def`, shared by
// the bridge and the stand-in core. Per class C of module M, in corepwa::slots::M:
//
//   C::Slot<n>::Entry      the C type of slot n's entry point (a function pointer)
//   C::Slot<n>::operation  its operation's name; C::Slot<n>::own: the core has its own
//   C::kSlotCount
//
// CORE_SLOT_PARAMS(M, C, N) writes the parameters a `C_director_connect` row takes after the
// object: one entry point per slot, in slot order.

#include <cstddef>
#include <string_view>

// The type of one slot row, expanded inside its module's namespace where its class is
// declared: `#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)` before including the table.
#define CORE_SLOT_TYPE(C, n, op, R, params, own_)          \
    template <>                                            \
    struct C::Slot<n> {                                    \
        using Entry = R(*) params;                         \
        static constexpr std::string_view operation = #op; \
        static constexpr bool own = own_;                  \
    };

#define CORE_SLOT_PARAM_I(M, C, n) ::corepwa::slots::M::C::Slot<n>::Entry slot##n
#define CORE_SLOT_PARAMS_1(M, C) CORE_SLOT_PARAM_I(M, C, 0)
#define CORE_SLOT_PARAMS_2(M, C) CORE_SLOT_PARAMS_1(M, C), CORE_SLOT_PARAM_I(M, C, 1)
#define CORE_SLOT_PARAMS_3(M, C) CORE_SLOT_PARAMS_2(M, C), CORE_SLOT_PARAM_I(M, C, 2)
#define CORE_SLOT_PARAMS_4(M, C) CORE_SLOT_PARAMS_3(M, C), CORE_SLOT_PARAM_I(M, C, 3)
#define CORE_SLOT_PARAMS_5(M, C) CORE_SLOT_PARAMS_4(M, C), CORE_SLOT_PARAM_I(M, C, 4)
#define CORE_SLOT_PARAMS_6(M, C) CORE_SLOT_PARAMS_5(M, C), CORE_SLOT_PARAM_I(M, C, 5)
#define CORE_SLOT_PARAMS_7(M, C) CORE_SLOT_PARAMS_6(M, C), CORE_SLOT_PARAM_I(M, C, 6)
#define CORE_SLOT_PARAMS_8(M, C) CORE_SLOT_PARAMS_7(M, C), CORE_SLOT_PARAM_I(M, C, 7)
#define CORE_SLOT_PARAMS_9(M, C) CORE_SLOT_PARAMS_8(M, C), CORE_SLOT_PARAM_I(M, C, 8)
#define CORE_SLOT_PARAMS_10(M, C) CORE_SLOT_PARAMS_9(M, C), CORE_SLOT_PARAM_I(M, C, 9)
#define CORE_SLOT_PARAMS_11(M, C) CORE_SLOT_PARAMS_10(M, C), CORE_SLOT_PARAM_I(M, C, 10)
#define CORE_SLOT_PARAMS_12(M, C) CORE_SLOT_PARAMS_11(M, C), CORE_SLOT_PARAM_I(M, C, 11)
#define CORE_SLOT_PARAMS_13(M, C) CORE_SLOT_PARAMS_12(M, C), CORE_SLOT_PARAM_I(M, C, 12)
#define CORE_SLOT_PARAMS_14(M, C) CORE_SLOT_PARAMS_13(M, C), CORE_SLOT_PARAM_I(M, C, 13)
#define CORE_SLOT_PARAMS_15(M, C) CORE_SLOT_PARAMS_14(M, C), CORE_SLOT_PARAM_I(M, C, 14)
#define CORE_SLOT_PARAMS_16(M, C) CORE_SLOT_PARAMS_15(M, C), CORE_SLOT_PARAM_I(M, C, 15)
#define CORE_SLOT_PARAMS_17(M, C) CORE_SLOT_PARAMS_16(M, C), CORE_SLOT_PARAM_I(M, C, 16)
#define CORE_SLOT_PARAMS_18(M, C) CORE_SLOT_PARAMS_17(M, C), CORE_SLOT_PARAM_I(M, C, 17)
#define CORE_SLOT_PARAMS_19(M, C) CORE_SLOT_PARAMS_18(M, C), CORE_SLOT_PARAM_I(M, C, 18)
#define CORE_SLOT_PARAMS_20(M, C) CORE_SLOT_PARAMS_19(M, C), CORE_SLOT_PARAM_I(M, C, 19)
#define CORE_SLOT_PARAMS_21(M, C) CORE_SLOT_PARAMS_20(M, C), CORE_SLOT_PARAM_I(M, C, 20)
#define CORE_SLOT_PARAMS_22(M, C) CORE_SLOT_PARAMS_21(M, C), CORE_SLOT_PARAM_I(M, C, 21)
#define CORE_SLOT_PARAMS_23(M, C) CORE_SLOT_PARAMS_22(M, C), CORE_SLOT_PARAM_I(M, C, 22)
#define CORE_SLOT_PARAMS(M, C, N) CORE_SLOT_PARAMS_##N(M, C)

// The slot list of class C, for modules whose classes need nothing more than their slots.
#define CORE_SLOT_CLASS(C, count)                          \
    struct C {                                             \
        template <std::size_t N>                           \
        struct Slot;                                       \
        static constexpr std::size_t kSlotCount = count;   \
    };
