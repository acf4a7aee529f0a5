// The 17 entries of every callback family of `input` (input_callbacks.def).

#include "CallbackFamilyEntries.h"
#include "Modules.h"

namespace plat::corepwa::callbacks {

#define CORE_CB_DEF_MODULE input
#define CORE_CB_DEF_ROWS ::corepwa::rows::input
#define CORE_CB_DEF_CORE InputCore
#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::input::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/input_callbacks.def"

}  // namespace plat::corepwa::callbacks
