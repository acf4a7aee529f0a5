#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(InputModule)
}  // namespace Brindlewave::Swig
