#pragma once

// The list proxy over the core's arrays of messages (see VectorProxy.h), without search
// members. Every read gives a new message proxy owning its own counted reference (none for a
// null element), with an empty time cache; a write passes the message's handle.

#include "CoreSwigUwp/common/VectorProxy.h"
#include "CoreSwigUwp/sms_model/SmsMessage.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::sms_model {

struct SmsMessageVectorTraits {
    using Runtime = sms_modelPINVOKE;
    using Element = common::SharedProxyElement<SmsMessage>;
    static constexpr bool has_search = false;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, SmsMessageVector);
};

using SmsMessageVector = common::VectorProxy<SmsMessageVectorTraits>;
using SmsMessageVectorEnumerator = common::VectorEnumerator<SmsMessageVectorTraits>;

}  // namespace Brindlewave::Swig::sms_model
