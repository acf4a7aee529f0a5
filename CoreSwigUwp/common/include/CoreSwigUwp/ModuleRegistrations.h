#pragma once

// The registration entries of one core module, as the `Module` parameter of ModuleRuntime
// wants them: BRINDLEWAVE_SWIG_MODULE(Type, suffix) declares `struct Type` over the four
// entries ending in `_suffix` (the suffix keeps the module's own capitalisation).
//
// BRINDLEWAVE_SWIG_MODULE_RUNTIME(Type, suffix, module, Table), at namespace
// Brindlewave::Swig, adds the module's entry table `module::Table` (a ModuleRuntime,
// instantiated once in the module's library by BRINDLEWAVE_SWIG_MODULE_INSTANCE) and
// `module::rows`, the rows of its table.

#include "CoreSwigUwp/ModuleRuntime.h"
#include "corepwa/core_abi.h"

#define BRINDLEWAVE_SWIG_MODULE(Type, suffix)                                                  \
    struct Type {                                                                              \
        static constexpr auto RegisterExceptionCallbacks =                                     \
            &SWIGRegisterExceptionCallbacks_##suffix;                                          \
        /* The bridge's SWIGRegisterExceptionCallbacksArgument_##suffix binding. */            \
        static constexpr auto RegisterExceptionArgumentCallbacks =                             \
            &SWIGRegisterExceptionArgumentCallbacks_##suffix;                                  \
        static constexpr auto RegisterStringCallback = &SWIGRegisterStringCallback_##suffix;   \
        static constexpr auto RegisterWStringCallback = &SWIGRegisterWStringCallback_##suffix; \
    };

#define BRINDLEWAVE_SWIG_MODULE_RUNTIME(Type, suffix, module, Table) \
    BRINDLEWAVE_SWIG_MODULE(Type, suffix)                            \
    extern template class ModuleRuntime<Type>;                       \
    namespace module {                                               \
    using Table = ModuleRuntime<Type>;                               \
    namespace rows = ::corepwa::rows::module;                        \
    }

#define BRINDLEWAVE_SWIG_MODULE_INSTANCE(Type) template class ModuleRuntime<Type>;
