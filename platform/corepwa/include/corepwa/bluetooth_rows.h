#pragma once

// The rows of the `bluetooth` module (corepwa::rows::bluetooth), see module_rows.inc.

#define CORE_ROWS_MODULE bluetooth
#define CORE_ROWS_TABLE "corepwa/bluetooth_entries.def"
#include "corepwa/module_rows.inc"
