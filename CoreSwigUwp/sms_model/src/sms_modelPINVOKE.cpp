#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig {
BRINDLEWAVE_SWIG_MODULE_INSTANCE(SmsModelModule)
}  // namespace Brindlewave::Swig
