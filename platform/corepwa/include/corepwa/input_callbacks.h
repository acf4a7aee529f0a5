#pragma once

// The signature families of the `input` module (corepwa::callbacks::input), see
// module_callbacks.inc.

#define CORE_CB_MODULE input
#define CORE_CB_TABLE "corepwa/input_callbacks.def"
#include "corepwa/module_callbacks.inc"
