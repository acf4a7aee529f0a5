#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(AVStackBaseModule)
}  // namespace Brindlewave::Swig
