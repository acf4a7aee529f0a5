#pragma once

// The program-side half of an overridable core class: one EntryPoint per slot the program's
// class overrides, handed to the core in one `<Class>_director_connect` call once the core
// object exists. `Slots` is the class's slot list (corepwa/<module>_slots.h): slot N's C
// signature is `Slots::Slot<N>::Entry`, and the core's entry points take no object, so each
// EntryPoint is bound to its object.
//
// Which operations a class overrides is decided at compile time (BRINDLEWAVE_SWIG_DECLARES):
// the class declaring `&Derived::op` with exactly the slot's parameter types, which is a
// proper subclass of the proxy class when the operation is overridden. Overloads work; a
// hidden name or other parameter types mean not overridden. Overrides are public members.
//
// Lifetime: the owner reconnects all-null slots before it releases its core object (the core
// then waits for the slot calls in flight on other threads), so the entry points may go with
// the owner afterwards; a trampoline takes a strong reference to the owner for its call, so
// no override runs on an object whose destruction has begun.

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "CoreSwigUwp/EntryPoint.h"

namespace Brindlewave::Swig {

namespace detail {
// Names the class declaring a member function (of any result) with exactly the parameters P....
template <class... P>
struct ExactParameters {
    template <class C, class R>
    static C DeclaringClass(R (C::*)(P...));
};
}  // namespace detail

// Whether class `Derived` overrides `Base::op(P...)`: true when the class declaring the
// `op` in effect for those exact parameter types is not `Base`.
#define BRINDLEWAVE_SWIG_DECLARES(Base, Derived, op, ...)                          \
    ([]<class D>() consteval {                                                     \
        using Exact = ::Brindlewave::Swig::detail::ExactParameters<__VA_ARGS__>;   \
        if constexpr (requires { Exact::DeclaringClass(&D::op); }) {               \
            return !std::is_same_v<decltype(Exact::DeclaringClass(&D::op)), Base>; \
        } else {                                                                   \
            return false;                                                          \
        }                                                                          \
    }.template operator()<Derived>())

template <class Slots>
class ClassDirector {
public:
    static constexpr std::size_t kSlotCount = Slots::kSlotCount;
    // Per slot, whether the program's class overrides its operation.
    using Overrides = std::array<bool, kSlotCount>;
    template <std::size_t N>
    using Entry = typename Slots::template Slot<N>::Entry;
    template <std::size_t N>
    using Signature = std::remove_pointer_t<Entry<N>>;

    ClassDirector() = default;
    ClassDirector(const ClassDirector&) = delete;
    ClassDirector& operator=(const ClassDirector&) = delete;

    // Slot N's entry point, calling `target`.
    template <std::size_t N, class Target>
    void Bind(Target&& target) {
        std::get<N>(entries_).emplace(std::forward<Target>(target));
    }

    // Slot N's entry point, null when none is bound.
    template <std::size_t N>
    [[nodiscard]] Entry<N> Get() const noexcept {
        const auto& entry = std::get<N>(entries_);
        return entry ? entry->get() : nullptr;
    }

    // Which slots have an entry point (tests).
    [[nodiscard]] Overrides Bound() const noexcept {
        return BoundOf(std::make_index_sequence<kSlotCount>{});
    }

    // `connect(object, slot 0, ..., slot N-1)` with the bound entry points, null for the rest;
    // `nulls` passes null for every slot.
    template <class ConnectEntry>
    void Connect(ConnectEntry&& connect, void* object, bool nulls = false) const {
        ConnectAll(std::forward<ConnectEntry>(connect), object, nulls,
                   std::make_index_sequence<kSlotCount>{});
    }

private:
    template <std::size_t... N>
    static auto EntriesOf(std::index_sequence<N...>)
        -> std::tuple<std::optional<EntryPoint<Signature<N>>>...>;

    template <std::size_t... N>
    Overrides BoundOf(std::index_sequence<N...>) const noexcept {
        return {std::get<N>(entries_).has_value()...};
    }
    template <class ConnectEntry, std::size_t... N>
    void ConnectAll(ConnectEntry&& connect, void* object, bool nulls, std::index_sequence<N...>) const {
        connect(object, (nulls ? nullptr : Get<N>())...);
    }

    decltype(EntriesOf(std::make_index_sequence<kSlotCount>{})) entries_;
};

}  // namespace Brindlewave::Swig
