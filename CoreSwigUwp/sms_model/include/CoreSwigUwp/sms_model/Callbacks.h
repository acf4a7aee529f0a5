#pragma once

// The callback families of the core's `sms_model` module (corepwa/sms_model_callbacks.def):
// SmsMessageCallback (a message), SmsMessagesCallback (a vector of messages and an error
// code), SmsMessageWithErrorCodeCallback, SmsConversationCallback, SmsConversationsCallback
// and SmsConversationsRequestCallback (two integers and the core's completion handle), each
// as X, XImpl and SignalX like the common families. A program function runs on the UI
// thread, posted without waiting (UiThreadDelivery). A message or conversation arrives as an
// owning proxy (none for a null handle); a vector and an error code always arrive as proxies
// that own the copy handed over.

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/Callbacks/Delivery.h"
#include "CoreSwigUwp/Callbacks/FamilyTag.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/Callbacks/Signal.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "CoreSwigUwp/sms_model/SWIGTYPE_p_boost__functionT_void_fboost__shared_ptrT_std__vectorT_brindlewave__SmsConversation_t_t_boost__system__error_codeF_t.h"
#include "CoreSwigUwp/sms_model/SmsConversation.h"
#include "CoreSwigUwp/sms_model/SmsConversationVector.h"
#include "CoreSwigUwp/sms_model/SmsMessage.h"
#include "CoreSwigUwp/sms_model/SmsMessageVector.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
#include "corepwa/sms_model_callbacks.h"

namespace Brindlewave::Swig {

template <>
struct ProxyOf<kinds::SmsMessage> {
    using type = sms_model::SmsMessage;
};
template <>
struct ProxyOf<kinds::SmsConversation> {
    using type = sms_model::SmsConversation;
};
template <>
struct ProxyOf<kinds::SmsMessageVector> {
    using type = sms_model::SmsMessageVector;
};
template <>
struct ProxyOf<kinds::SmsConversationVector> {
    using type = sms_model::SmsConversationVector;
};
template <>
struct ProxyOf<kinds::SmsConversationsCompletion> {
    using type = sms_model::SmsConversationsCompletion;
};

namespace sms_model {
#define CORE_CALLBACK(X, R, ...) \
    BRINDLEWAVE_SWIG_CALLBACK_FAMILY(sms_model, X, sms_modelPINVOKE, UiThreadDelivery)
#include "corepwa/sms_model_callbacks.def"
}  // namespace sms_model

#define CORE_CALLBACK(X, R, ...) BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(sms_model, X)
#include "corepwa/sms_model_callbacks.def"

}  // namespace Brindlewave::Swig
