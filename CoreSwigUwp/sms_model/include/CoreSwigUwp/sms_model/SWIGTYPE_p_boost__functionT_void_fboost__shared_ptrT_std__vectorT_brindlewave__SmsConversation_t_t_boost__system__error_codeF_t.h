#pragma once

// The core's completion function that takes a shared vector of conversations and an error
// code, as SmsConversationsRequestCallback carries it: the program can only hand it back.

#include "CoreSwigUwp/OpaqueHandle.h"

namespace Brindlewave::Swig::sms_model {

struct SmsConversationsCompletionTag;

class
    SWIGTYPE_p_boost__functionT_void_fboost__shared_ptrT_std__vectorT_brindlewave__SmsConversation_t_t_boost__system__error_codeF_t
    : public OpaqueHandle<SmsConversationsCompletionTag> {
public:
    using OpaqueHandle::OpaqueHandle;
};

using SmsConversationsCompletion =
    SWIGTYPE_p_boost__functionT_void_fboost__shared_ptrT_std__vectorT_brindlewave__SmsConversation_t_t_boost__system__error_codeF_t;

}  // namespace Brindlewave::Swig::sms_model
