/*
 * Expands the instance macro for ContactsModelModule, the module its header sets up.
 */
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(ContactsModelModule)
}  // namespace Brindlewave::Swig
