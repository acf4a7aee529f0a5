#pragma once

// The rows of the `input` module (corepwa::rows::input), see module_rows.inc.

#define CORE_ROWS_MODULE input
#define CORE_ROWS_TABLE "corepwa/input_entries.def"
#include "corepwa/module_rows.inc"
