#pragma once

// One conversation as script sees it: plain copies of the core conversation's fields (see
// SmsMessageUwp). Script may make one and set every field.

#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"

namespace LinkdeckBtPwa::Obex::model::sms {

// X(type, name), in declaration order.
#define LINKDECK_SMS_CONVERSATION_UWP_FIELDS(X) \
    X(OptionalText, btUci)                      \
    X(OptionalText, displayName)                \
    X(OptionalText, id)                         \
    X(OptionalText, lastActivity)               \
    X(OptionalText, readStatus)                 \
    X(OptionalText, summary)                    \
    X(OptionalTexts, groupNumbers)              \
    X(OptionalTexts, groupNames)                \
    X(OptionalTexts, mmsTypeItems)

class SmsConversationUwp final {
    LINKDECK_SMS_CONVERSATION_UWP_FIELDS(LINKDECK_MODEL_FIELD)
};

}  // namespace LinkdeckBtPwa::Obex::model::sms
