#pragma once

// The signature families of the `sms_model` module (corepwa::callbacks::sms_model), see
// module_callbacks.inc.

#define CORE_CB_MODULE sms_model
#define CORE_CB_TABLE "corepwa/sms_model_callbacks.def"
#include "corepwa/module_callbacks.inc"
