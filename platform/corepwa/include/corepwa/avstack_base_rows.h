#pragma once

// The rows of the `avstack_base` module (corepwa::rows::avstack_base), see module_rows.inc.

#define CORE_ROWS_MODULE avstack_base
#define CORE_ROWS_TABLE "corepwa/avstack_base_entries.def"
#include "corepwa/module_rows.inc"
