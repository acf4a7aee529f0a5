#pragma once

// The signature families of the `common` module (corepwa::callbacks::common), see
// module_callbacks.inc.

#define CORE_CB_MODULE common
#define CORE_CB_TABLE "corepwa/common_callbacks.def"
#include "corepwa/module_callbacks.inc"
