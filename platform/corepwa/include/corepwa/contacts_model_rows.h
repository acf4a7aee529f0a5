#pragma once

// The rows of the `contacts_model` module (corepwa::rows::contacts_model), see module_rows.inc.

#define CORE_ROWS_MODULE contacts_model
#define CORE_ROWS_TABLE "corepwa/contacts_model_entries.def"
#include "corepwa/module_rows.inc"
