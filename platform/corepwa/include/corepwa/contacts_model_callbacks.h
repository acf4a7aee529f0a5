#pragma once

// The signature families of the `contacts_model` module (corepwa::callbacks::contacts_model), see
// module_callbacks.inc.

#define CORE_CB_MODULE contacts_model
#define CORE_CB_TABLE "corepwa/contacts_model_callbacks.def"
#include "corepwa/module_callbacks.inc"
