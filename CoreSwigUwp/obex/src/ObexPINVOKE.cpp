#include "CoreSwigUwp/obex/ObexPINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(ObexModule)
}  // namespace Brindlewave::Swig
