#pragma once

// The rows of the `obex` module (corepwa::rows::obex), see module_rows.inc.

#define CORE_ROWS_MODULE obex
#define CORE_ROWS_TABLE "corepwa/obex_entries.def"
#include "corepwa/module_rows.inc"
