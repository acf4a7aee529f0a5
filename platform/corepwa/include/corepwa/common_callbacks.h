#pragma once

// The signature families of the core's `common` module (common_callbacks.def), as types in
// corepwa::callbacks::common: `StringCallback::CallEntry`, `StringCallback::Arg<0>`, ...

#include "corepwa/callback_kinds.h"

namespace corepwa::callbacks::common {

#define CORE_CALLBACK(X, R, ...)                           \
    struct X : FamilyShape<R __VA_OPT__(, ) __VA_ARGS__> { \
        static constexpr std::string_view name = #X;       \
    };
#include "corepwa/common_callbacks.def"

}  // namespace corepwa::callbacks::common
