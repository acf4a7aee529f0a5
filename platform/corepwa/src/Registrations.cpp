// The four registration entries of each module. A module's callbacks are its own: a failure
// raised during a `common` entry goes through the callbacks `common` registered.

#include "Control.h"
#include "ModuleCallbacks.h"

#define CORE_DEFINE_REGISTRATIONS(suffix, callbacks)                                            \
    extern "C" CORE_API void SWIGRegisterExceptionCallbacks_##suffix(                           \
        CoreExceptionCallback application, CoreExceptionCallback arithmetic,                    \
        CoreExceptionCallback divideByZero, CoreExceptionCallback indexOutOfRange,              \
        CoreExceptionCallback invalidCast, CoreExceptionCallback invalidOperation,              \
        CoreExceptionCallback io, CoreExceptionCallback nullReference,                          \
        CoreExceptionCallback outOfMemory, CoreExceptionCallback overflow,                      \
        CoreExceptionCallback system) noexcept {                                                \
        ::plat::corepwa::Control::Instance().OnRegistration(                                    \
            "SWIGRegisterExceptionCallbacks_" #suffix);                                         \
        callbacks().RegisterExceptions({application, arithmetic, divideByZero, indexOutOfRange, \
                                        invalidCast, invalidOperation, io, nullReference,       \
                                        outOfMemory, overflow, system});                        \
    }                                                                                           \
    extern "C" CORE_API void SWIGRegisterExceptionArgumentCallbacks_##suffix(                   \
        CoreExceptionArgumentCallback argument, CoreExceptionArgumentCallback argumentNull,     \
        CoreExceptionArgumentCallback argumentOutOfRange) noexcept {                            \
        ::plat::corepwa::Control::Instance().OnRegistration(                                    \
            "SWIGRegisterExceptionArgumentCallbacks_" #suffix);                                 \
        callbacks().RegisterArguments({argument, argumentNull, argumentOutOfRange});            \
    }                                                                                           \
    extern "C" CORE_API void SWIGRegisterStringCallback_##suffix(                               \
        CoreStringCallback callback) noexcept {                                                 \
        ::plat::corepwa::Control::Instance().OnRegistration(                                    \
            "SWIGRegisterStringCallback_" #suffix);                                             \
        callbacks().RegisterString(callback);                                                   \
    }                                                                                           \
    extern "C" CORE_API void SWIGRegisterWStringCallback_##suffix(                              \
        CoreWStringCallback callback) noexcept {                                                \
        ::plat::corepwa::Control::Instance().OnRegistration(                                    \
            "SWIGRegisterWStringCallback_" #suffix);                                            \
        callbacks().RegisterWString(callback);                                                  \
    }

CORE_DEFINE_REGISTRATIONS(Common, ::plat::corepwa::CommonCallbacks)
