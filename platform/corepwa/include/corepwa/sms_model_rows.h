#pragma once

// The rows of the `sms_model` module (corepwa::rows::sms_model), see module_rows.inc.

#define CORE_ROWS_MODULE sms_model
#define CORE_ROWS_TABLE "corepwa/sms_model_entries.def"
#include "corepwa/module_rows.inc"
