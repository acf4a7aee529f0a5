#pragma once

// The signature families of the `bluetooth` module (corepwa::callbacks::bluetooth), see
// module_callbacks.inc.

#define CORE_CB_MODULE bluetooth
#define CORE_CB_TABLE "corepwa/bluetooth_callbacks.def"
#include "corepwa/module_callbacks.inc"
