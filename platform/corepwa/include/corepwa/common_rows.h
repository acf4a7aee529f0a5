#pragma once

// The rows of the `common` module (corepwa::rows::common), see module_rows.inc.

#define CORE_ROWS_MODULE common
#define CORE_ROWS_TABLE "corepwa/common_entries.def"
#include "corepwa/module_rows.inc"
