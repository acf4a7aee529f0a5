#pragma once

// The list proxy over the core's arrays of conversations (see VectorProxy.h), without search
// members. Every read gives a new conversation proxy owning its own counted reference (none for a
// null element), with an empty time cache; a write passes the conversation's handle.

#include "CoreSwigUwp/common/VectorProxy.h"
#include "CoreSwigUwp/sms_model/SmsConversation.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::sms_model {

struct SmsConversationVectorTraits {
    using Runtime = sms_modelPINVOKE;
    using Element = common::SharedProxyElement<SmsConversation>;
    static constexpr bool has_search = false;
    BRINDLEWAVE_SWIG_VECTOR_ROWS(rows, SmsConversationVector);
};

using SmsConversationVector = common::VectorProxy<SmsConversationVectorTraits>;
using SmsConversationVectorEnumerator = common::VectorEnumerator<SmsConversationVectorTraits>;

}  // namespace Brindlewave::Swig::sms_model
