#pragma once

// The parameters of a multimedia send, a plain core object the proxy owns. Nothing of it
// checks for a failure the core raised: what the core records waits for the module's next
// checking call on the same thread.

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/sms_model/ModelAccessors.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::sms_model {

class MmsMessageSendParameters
    : public OwnedProxy<sms_modelPINVOKE, rows::delete_MmsMessageSendParameters> {
public:
    MmsMessageSendParameters();
    MmsMessageSendParameters(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    MmsMessageSendParameters(MmsMessageSendParameters&&) noexcept = default;

#define SMS_FIELD(kind, name) SMS_DECLARE_##kind(name)
#include "corepwa/mms_parameters_fields.def"
};

}  // namespace Brindlewave::Swig::sms_model
