#pragma once

// A plain C function pointer bound to one target: the only way the program hands the core a
// per-object entry point (a director's pin, unpin and call) while the core's entries stay
// context-free. Each EntryPoint owns one libffi closure whose trampoline calls its target.
//
// - Generic over the C signature `R(A...)`: the `ffi_cif` of a signature is made once per
//   process, thread-safely, and shared by every closure of that signature.
// - The trampoline is noexcept: a failure of the target is handed to the kernel's
//   unhandled-failure hook (plat::ReportUnhandledException) and the core gets R{} (0, false,
//   null), so nothing unwinds through the core's frames.
// - An EntryPoint may be destroyed by its own target, or by anything that target calls (the
//   last reference to a director can go inside the core's unpin). Its closure is then freed
//   only when the outermost entry call on that thread has returned, never under a running
//   invocation. Destroying it from another thread while the core calls it is the owner's
//   error: the core must not call an entry point after it has let go of the object.

#include <ffi.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "plat/TaskHooks.h"

namespace Brindlewave::Swig {

namespace detail {

// The closure memory of one EntryPoint; freed on destruction.
class ClosureBlock {
public:
    ClosureBlock();
    ClosureBlock(const ClosureBlock&) = delete;
    ClosureBlock& operator=(const ClosureBlock&) = delete;
    virtual ~ClosureBlock();

    [[nodiscard]] ffi_closure* Closure() const noexcept { return closure_; }
    [[nodiscard]] void* Code() const noexcept { return code_; }

private:
    void* code_ = nullptr;
    ffi_closure* closure_ = nullptr;
};

// Frees `block` now, or at the end of the outermost entry call running on this thread.
void Retire(std::unique_ptr<ClosureBlock> block) noexcept;

// Marks an entry call running on this thread; the outermost one frees what was retired.
class InvocationScope {
public:
    InvocationScope() noexcept;
    ~InvocationScope();
    InvocationScope(const InvocationScope&) = delete;
    InvocationScope& operator=(const InvocationScope&) = delete;
};

template <class T>
ffi_type* FfiType() noexcept {
    if constexpr (std::is_void_v<T>) {
        return &ffi_type_void;
    } else if constexpr (std::is_pointer_v<T>) {
        return &ffi_type_pointer;
    } else if constexpr (std::is_same_v<T, double>) {
        return &ffi_type_double;
    } else if constexpr (std::is_same_v<T, float>) {
        return &ffi_type_float;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "add the integer width");
        return sizeof(T) == 2 ? &ffi_type_sint16 : sizeof(T) == 4 ? &ffi_type_sint32 : &ffi_type_sint64;
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        return &ffi_type_uint8;
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "add the integer width");
        return sizeof(T) == 2 ? &ffi_type_uint16 : sizeof(T) == 4 ? &ffi_type_uint32 : &ffi_type_uint64;
    } else {
        static_assert(std::is_void_v<T>, "no libffi type for this C type");
    }
}

// libffi takes an integer result narrower than a register as a whole ffi_arg.
template <class R>
void StoreResult(void* result, R value) noexcept {
    if constexpr (std::is_integral_v<R> && sizeof(R) < sizeof(ffi_arg)) {
        if constexpr (std::is_signed_v<R>) {
            *static_cast<ffi_sarg*>(result) = static_cast<ffi_sarg>(value);
        } else {
            *static_cast<ffi_arg*>(result) = static_cast<ffi_arg>(value);
        }
    } else {
        std::memcpy(result, &value, sizeof(R));
    }
}

}  // namespace detail

template <class Signature>
class EntryPoint;

template <class R, class... A>
class EntryPoint<R(A...)> {
public:
    using Pointer = R (*)(A...);
    using Target = std::function<R(A...)>;

    // A new closure calling `target`. Throws std::bad_alloc when no closure can be made.
    explicit EntryPoint(Target target) : block_(std::make_unique<Block>(std::move(target))) {
        if (ffi_prep_closure_loc(block_->Closure(), &Cif(), &Trampoline, block_.get(),
                                 block_->Code()) != FFI_OK) {
            throw std::bad_alloc();
        }
    }
    ~EntryPoint() { detail::Retire(std::move(block_)); }
    EntryPoint(const EntryPoint&) = delete;
    EntryPoint& operator=(const EntryPoint&) = delete;

    // The entry point the core calls.
    [[nodiscard]] Pointer get() const noexcept { return reinterpret_cast<Pointer>(block_->Code()); }

private:
    struct Block final : detail::ClosureBlock {
        explicit Block(Target t) : target(std::move(t)) {}
        Target target;
    };

    static ffi_cif& Cif() {
        struct Shared {
            std::array<ffi_type*, sizeof...(A) + 1> types{detail::FfiType<A>()...};
            ffi_cif cif{};
            Shared() {
                if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, sizeof...(A), detail::FfiType<R>(),
                                 types.data()) != FFI_OK) {
                    std::terminate();
                }
            }
        };
        static Shared shared;
        return shared.cif;
    }

    static void Trampoline(ffi_cif* /*cif*/, void* result, void** args, void* user) noexcept {
        const detail::InvocationScope scope;
        auto* block = static_cast<Block*>(user);
        try {
            Invoke(block->target, result, args, std::index_sequence_for<A...>{});
        } catch (...) {
            plat::ReportUnhandledException(std::current_exception());
            if constexpr (!std::is_void_v<R>) {
                detail::StoreResult<R>(result, R{});
            }
        }
    }

    template <std::size_t... I>
    static void Invoke(Target& target, [[maybe_unused]] void* result, [[maybe_unused]] void** args,
                       std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            target(*static_cast<A*>(args[I])...);
        } else {
            detail::StoreResult<R>(result, target(*static_cast<A*>(args[I])...));
        }
    }

    std::unique_ptr<Block> block_;
};

}  // namespace Brindlewave::Swig
