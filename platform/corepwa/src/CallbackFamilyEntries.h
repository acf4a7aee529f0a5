#pragma once

// The 17 entries of one callback family over the generic model of CallbackModel.h, for any
// module: CORE_CB_DEFINE_FAMILY(X, F, kinds...) with F the family type. The includer defines
// CORE_CB_DEF_MODULE (the lower-case module), CORE_CB_DEF_ROWS (its rows namespace) and
// CORE_CB_DEF_CORE (its CoreModule type) before it expands the macro.
//
// Raising policy: the copy entry raises argument-null for a null function object, and the
// calls of a family that passes a borrowed error code raise it for a null error code; no
// other entry here raises on its own.

#include "CallbackClasses.h"

namespace plat::corepwa::callbacks {

#define CORE_CB_DEFINE_FAMILY(X, F, ...)                                                         \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void*, new_##X##__SWIG_0, (void* other)) {                \
        return Shim<CORE_CB_DEF_ROWS::new_##X##__SWIG_0, CORE_CB_DEF_CORE>([&](auto entry) {     \
            if (other == nullptr) {                                                              \
                RaiseArgumentNull("other");                                                      \
            }                                                                                    \
            return FunctionCore::NewCopy(other, Classes<F>::function, entry);                    \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void*, new_##X##__SWIG_1, (void* director)) {             \
        return Shim<CORE_CB_DEF_ROWS::new_##X##__SWIG_1, CORE_CB_DEF_CORE>([&](auto entry) {     \
            auto target = director == nullptr                                                    \
                              ? nullptr                                                          \
                              : DirectorCore::Find(director, Classes<F>::director, entry);       \
            return FunctionCore::New(FunctionCore(std::move(target), nullptr),                   \
                                     Classes<F>::function);                                      \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, F::CoreResult, X##_call,                                  \
                   (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {                                \
        return Shim<CORE_CB_DEF_ROWS::X##_call, CORE_CB_DEF_CORE>([&](auto entry) {              \
            auto* object = FunctionCore::Find(self, Classes<F>::function, entry);                \
            Typed<F>::CheckRequired(CORE_CB_FIRST(__VA_ARGS__));                                 \
            return Typed<F>::Invoke(*object, entry CORE_CB_NAMES(__VA_ARGS__));                  \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, delete_##X, (void* self)) {                         \
        Shim<CORE_CB_DEF_ROWS::delete_##X, CORE_CB_DEF_CORE>(                                    \
            [&](auto entry) { FunctionCore::Delete(self, Classes<F>::function, entry); });       \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void*, new_##X##Impl, ()) {                               \
        return Shim<CORE_CB_DEF_ROWS::new_##X##Impl, CORE_CB_DEF_CORE>(                          \
            [&](auto) { return DirectorCore::New(Classes<F>::director); });                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, X##Impl_director_connect,                           \
                   (void* self, F::PinEntry pin, F::UnpinEntry unpin, F::CallEntry call)) {      \
        Shim<CORE_CB_DEF_ROWS::X##Impl_director_connect, CORE_CB_DEF_CORE>([&](auto entry) {     \
            DirectorCore::Find(self, Classes<F>::director, entry)                                \
                ->Connect(pin, unpin, reinterpret_cast<ErasedEntry>(call));                      \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, X##Impl_pin, (void* self)) {                        \
        Shim<CORE_CB_DEF_ROWS::X##Impl_pin, CORE_CB_DEF_CORE>(                                   \
            [&](auto entry) { (void)DirectorCore::Find(self, Classes<F>::director, entry); });   \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, int32_t, X##Impl_unpin, (void* self)) {                   \
        return Shim<CORE_CB_DEF_ROWS::X##Impl_unpin, CORE_CB_DEF_CORE>([&](auto entry) {         \
            (void)DirectorCore::Find(self, Classes<F>::director, entry);                         \
            return int32_t{0};                                                                   \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, F::CoreResult, X##Impl_call,                              \
                   (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {                                \
        return Shim<CORE_CB_DEF_ROWS::X##Impl_call, CORE_CB_DEF_CORE>([&](auto entry) {          \
            const auto call = DirectorCore::Find(self, Classes<F>::director, entry)->Call();     \
            if (call == nullptr) {                                                               \
                return F::CoreResult();                                                          \
            }                                                                                    \
            return Typed<F>::CallDirector(call, entry CORE_CB_NAMES(__VA_ARGS__));               \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, delete_##X##Impl, (void* self)) {                   \
        Shim<CORE_CB_DEF_ROWS::delete_##X##Impl, CORE_CB_DEF_CORE>(                              \
            [&](auto entry) { DirectorCore::Delete(self, Classes<F>::director, entry); });       \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void*, Signal##X##_connect__SWIG_0,                       \
                   (void* self, void* callback)) {                                               \
        return Shim<CORE_CB_DEF_ROWS::Signal##X##_connect__SWIG_0, CORE_CB_DEF_CORE>(            \
            [&](auto entry) {                                                                    \
                return SignalCore::Find(self, Classes<F>::signal, entry)                         \
                    ->Connect(std::nullopt, callback, Classes<F>::function, entry);              \
            });                                                                                  \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void*, Signal##X##_connect__SWIG_1,                       \
                   (void* self, int32_t group, void* callback)) {                                \
        return Shim<CORE_CB_DEF_ROWS::Signal##X##_connect__SWIG_1, CORE_CB_DEF_CORE>(            \
            [&](auto entry) {                                                                    \
                return SignalCore::Find(self, Classes<F>::signal, entry)                         \
                    ->Connect(group, callback, Classes<F>::function, entry);                     \
            });                                                                                  \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, F::CoreResult, Signal##X##_call,                          \
                   (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {                                \
        return Shim<CORE_CB_DEF_ROWS::Signal##X##_call, CORE_CB_DEF_CORE>([&](auto entry) {      \
            auto* signal = SignalCore::Find(self, Classes<F>::signal, entry);                    \
            Typed<F>::CheckRequired(CORE_CB_FIRST(__VA_ARGS__));                                 \
            return Typed<F>::Emit(*signal, entry CORE_CB_NAMES(__VA_ARGS__));                    \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, int32_t, Signal##X##_empty, (void* self)) {               \
        return Shim<CORE_CB_DEF_ROWS::Signal##X##_empty, CORE_CB_DEF_CORE>([&](auto entry) {     \
            return Control::Instance().FromBool(                                                 \
                SignalCore::Find(self, Classes<F>::signal, entry)->NumSlots() == 0);             \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, uint32_t, Signal##X##_num_slots, (void* self)) {          \
        return Shim<CORE_CB_DEF_ROWS::Signal##X##_num_slots, CORE_CB_DEF_CORE>([&](auto entry) { \
            return SignalCore::Find(self, Classes<F>::signal, entry)->NumSlots();                \
        });                                                                                      \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, Signal##X##_disconnect_all_slots, (void* self)) {   \
        Shim<CORE_CB_DEF_ROWS::Signal##X##_disconnect_all_slots, CORE_CB_DEF_CORE>(              \
            [&](auto entry) {                                                                    \
                SignalCore::Find(self, Classes<F>::signal, entry)->DisconnectAll();              \
            });                                                                                  \
    }                                                                                            \
    CORE_DEFINE_IN(CORE_CB_DEF_MODULE, void, delete_Signal##X, (void* self)) {                   \
        Shim<CORE_CB_DEF_ROWS::delete_Signal##X, CORE_CB_DEF_CORE>(                              \
            [&](auto entry) { SignalCore::Delete(self, Classes<F>::signal, entry); });           \
    }

// The argument names without their leading comma ("a0, a1").
#define CORE_CB_FIRST(...) CORE_CB_DROP_COMMA(CORE_CB_NAMES(__VA_ARGS__))
#define CORE_CB_DROP_COMMA(...) CORE_CB_DROP_COMMA_I(__VA_ARGS__)
#define CORE_CB_DROP_COMMA_I(first, ...) __VA_ARGS__

}  // namespace plat::corepwa::callbacks
