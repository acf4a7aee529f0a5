/*
 * Generates the C entry points through which the bridge hands a module its callbacks. Each entry
 * first reports its own name to Control, then stores the pointers in the ModuleCallbacks instance
 * that CallbacksOf returns for the module. Raise, MakeString and MakeWString read them from there,
 * and until an entry has run they find empty slots.
 */
#pragma once

// The four registration entries of one module: CORE_DEFINE_REGISTRATIONS(suffix, module),
// with `module` the module's ModuleId. A module's callbacks are its own: a failure raised
// during an entry of `bluetooth` goes through the callbacks `bluetooth` registered.

#include "Control.h"
#include "ModuleCallbacks.h"

// `suffix` is pasted into the exported names and into the names reported to Control, while
// `module` only selects the ModuleId: (Common, common) defines SWIGRegisterStringCallback_Common
// and fills the slots of ModuleId::common. The order inside the braced lists is a contract with
// Raise, which finds a callback by the number of its FaultKind: `application` is slot 0, `system`
// slot 10, and `argumentNull` slot 1 of the argument list, reached by kind 12. Swapping two of
// them compiles but raises the wrong exception. The functions have external linkage, so expand the
// macro once per suffix, in a source file.
#define CORE_DEFINE_REGISTRATIONS(suffix, module)                                                  \
    extern "C" CORE_API void SWIGRegisterExceptionCallbacks_##suffix(                              \
        CoreExceptionCallback application, CoreExceptionCallback arithmetic,                       \
        CoreExceptionCallback divideByZero, CoreExceptionCallback indexOutOfRange,                 \
        CoreExceptionCallback invalidCast, CoreExceptionCallback invalidOperation,                 \
        CoreExceptionCallback io, CoreExceptionCallback nullReference,                             \
        CoreExceptionCallback outOfMemory, CoreExceptionCallback overflow,                         \
        CoreExceptionCallback system) noexcept {                                                   \
        ::plat::corepwa::Control::Instance().OnRegistration(                                       \
            "SWIGRegisterExceptionCallbacks_" #suffix);                                            \
        ::plat::corepwa::CallbacksOf(::plat::corepwa::ModuleId::module)                            \
            .RegisterExceptions({application, arithmetic, divideByZero, indexOutOfRange,           \
                                 invalidCast, invalidOperation, io, nullReference, outOfMemory,    \
                                 overflow, system});                                               \
    }                                                                                              \
    extern "C" CORE_API void SWIGRegisterExceptionArgumentCallbacks_##suffix(                      \
        CoreExceptionArgumentCallback argument, CoreExceptionArgumentCallback argumentNull,        \
        CoreExceptionArgumentCallback argumentOutOfRange) noexcept {                               \
        ::plat::corepwa::Control::Instance().OnRegistration(                                       \
            "SWIGRegisterExceptionArgumentCallbacks_" #suffix);                                    \
        ::plat::corepwa::CallbacksOf(::plat::corepwa::ModuleId::module)                            \
            .RegisterArguments({argument, argumentNull, argumentOutOfRange});                      \
    }                                                                                              \
    extern "C" CORE_API void SWIGRegisterStringCallback_##suffix(                                  \
        CoreStringCallback callback) noexcept {                                                    \
        ::plat::corepwa::Control::Instance().OnRegistration(                                       \
            "SWIGRegisterStringCallback_" #suffix);                                                \
        ::plat::corepwa::CallbacksOf(::plat::corepwa::ModuleId::module).RegisterString(callback);  \
    }                                                                                              \
    extern "C" CORE_API void SWIGRegisterWStringCallback_##suffix(                                 \
        CoreWStringCallback callback) noexcept {                                                   \
        ::plat::corepwa::Control::Instance().OnRegistration(                                       \
            "SWIGRegisterWStringCallback_" #suffix);                                               \
        ::plat::corepwa::CallbacksOf(::plat::corepwa::ModuleId::module).RegisterWString(callback); \
    }
