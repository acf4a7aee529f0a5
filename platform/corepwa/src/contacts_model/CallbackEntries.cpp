// The 17 entries of every callback family of `contacts_model` (contacts_model_callbacks.def).

#include "CallbackFamilyEntries.h"
#include "ContactsModelObjects.h"

namespace plat::corepwa::callbacks {

#define CORE_CB_DEF_MODULE contacts_model
#define CORE_CB_DEF_ROWS ::corepwa::rows::contacts_model
#define CORE_CB_DEF_CORE ContactsModelCore
#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::contacts_model::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/contacts_model_callbacks.def"

}  // namespace plat::corepwa::callbacks
