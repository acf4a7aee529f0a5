#include "CoreSwigUwp/sms_model/MmsMessageSendParameters.h"

#include "ModelAccessors.h"

namespace Brindlewave::Swig::sms_model {

MmsMessageSendParameters::MmsMessageSendParameters()
    : OwnedProxy(sms_modelPINVOKE::Invoke<rows::new_MmsMessageSendParameters>(), true) {}

#define SMS_FIELD(kind, name) SMS_DEFINE_##kind(MmsMessageSendParameters, name)
#include "corepwa/mms_parameters_fields.def"

}  // namespace Brindlewave::Swig::sms_model
