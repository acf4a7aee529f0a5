#pragma once

// The C boundary between the program's bridge and the native core library
// (libcore_pwa.so). Both sides include this header, so a signature that drifts on either
// side fails to compile.
//
// Every operation entry is named CORE_FN(module, member):
//   core_BrindlewavefSwigf<module>_<member>___
// Per module, four registration entries (no prefix) hand the core the callbacks through
// which it raises failures and makes string results; they are declared by
// CORE_DECLARE_REGISTRATIONS(<suffix>). The modules are listed in modules.def.

#include <cstdint>

#include "corepwa/avstack_base_slots.h"
#include "corepwa/bluetooth_callbacks.h"
#include "corepwa/bluetooth_slots.h"
#include "corepwa/common_callbacks.h"
#include "corepwa/contacts_model_callbacks.h"
#include "corepwa/contacts_model_slots.h"
#include "corepwa/input_callbacks.h"
#include "corepwa/input_slots.h"
#include "corepwa/obex_slots.h"
#include "corepwa/sms_model_callbacks.h"
#include "corepwa/sms_model_slots.h"

#define CORE_API __attribute__((visibility("default")))

#define CORE_FN(mod, member) CORE_FN_I(mod, member)
#define CORE_FN_I(mod, member) core_BrindlewavefSwigf##mod##_##member##___
#define CORE_STR(x) CORE_STR_I(x)
#define CORE_STR_I(x) #x

extern "C" {

// Raises a failure of one kind on the calling thread: the message only.
using CoreExceptionCallback = void (*)(const char* message);
// Raises an argument failure: the message, then the parameter's name.
using CoreExceptionArgumentCallback = void (*)(const char* message, const char* paramName);
// Makes a string result: returns a new buffer holding a copy of the text (null for null),
// allocated by the bridge, which frees it after reading the entry's result.
using CoreStringCallback = char* (*)(const char* text);
using CoreWStringCallback = char16_t* (*)(const char16_t* text);

}  // extern "C"

#define CORE_DECLARE_REGISTRATIONS(suffix)                                                     \
    extern "C" {                                                                               \
    CORE_API void SWIGRegisterExceptionCallbacks_##suffix(                                     \
        CoreExceptionCallback application, CoreExceptionCallback arithmetic,                   \
        CoreExceptionCallback divideByZero, CoreExceptionCallback indexOutOfRange,             \
        CoreExceptionCallback invalidCast, CoreExceptionCallback invalidOperation,             \
        CoreExceptionCallback io, CoreExceptionCallback nullReference,                         \
        CoreExceptionCallback outOfMemory, CoreExceptionCallback overflow,                     \
        CoreExceptionCallback system) noexcept;                                                \
    CORE_API void SWIGRegisterExceptionArgumentCallbacks_##suffix(                             \
        CoreExceptionArgumentCallback argument, CoreExceptionArgumentCallback argumentNull,    \
        CoreExceptionArgumentCallback argumentOutOfRange) noexcept;                            \
    CORE_API void SWIGRegisterStringCallback_##suffix(CoreStringCallback callback) noexcept;   \
    CORE_API void SWIGRegisterWStringCallback_##suffix(CoreWStringCallback callback) noexcept; \
    }

#define CORE_MODULE(module, suffix) CORE_DECLARE_REGISTRATIONS(suffix)
#include "corepwa/modules.def"

// Prototypes of every module's entries.
#define CORE_PROTOTYPE(mod, result, member, params) \
    extern "C" CORE_API result CORE_FN(mod, member) \
    params noexcept;

#define CORE_ENTRY(result, member, params, checks) CORE_PROTOTYPE(common, result, member, params)
#include "corepwa/common_entries.def"
#define CORE_ENTRY(result, member, params, checks) CORE_PROTOTYPE(sms_model, result, member, params)
#include "corepwa/sms_model_entries.def"
#define CORE_ENTRY(result, member, params, checks) \
    CORE_PROTOTYPE(contacts_model, result, member, params)
#include "corepwa/contacts_model_entries.def"
#define CORE_ENTRY(result, member, params, checks) CORE_PROTOTYPE(obex, result, member, params)
#include "corepwa/obex_entries.def"
#define CORE_ENTRY(result, member, params, checks) CORE_PROTOTYPE(bluetooth, result, member, params)
#include "corepwa/bluetooth_entries.def"
#define CORE_ENTRY(result, member, params, checks) CORE_PROTOTYPE(input, result, member, params)
#include "corepwa/input_entries.def"
#define CORE_ENTRY(result, member, params, checks) \
    CORE_PROTOTYPE(avstack_base, result, member, params)
#include "corepwa/avstack_base_entries.def"
