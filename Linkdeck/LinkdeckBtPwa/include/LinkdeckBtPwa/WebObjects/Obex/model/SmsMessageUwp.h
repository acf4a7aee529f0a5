#pragma once

// One message as script sees it: plain copies of the core message's fields, never a view of
// the core object, so it stays readable after the core lets go. Script may make one and set
// every field. Texts and lists keep none apart from empty (script `null`).
//
// Threads: no lock; script's own thread uses it once it is handed over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckBtPwa/WebObjects/Obex/model/ModelField.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsEnums.h"

namespace LinkdeckBtPwa::Obex::model::sms {

using OptionalText = std::optional<std::string>;
using OptionalTexts = std::optional<std::vector<std::string>>;
using OptionalBytes = std::optional<std::vector<std::uint8_t>>;

// X(type, name), in declaration order.
#define LINKDECK_SMS_MESSAGE_UWP_FIELDS(X) \
    X(OptionalText, senderName)            \
    X(OptionalText, senderNumber)          \
    X(OptionalText, receiverName)          \
    X(OptionalText, receiverNumber)        \
    X(OptionalText, text)                  \
    X(OptionalBytes, mimeEntity)           \
    X(OptionalText, dateTime)              \
    X(OptionalText, handle)                \
    X(std::uint16_t, millis)               \
    X(OptionalText, handleInternal)        \
    X(OptionalTexts, handlesGroup)         \
    X(OptionalText, conversationId)        \
    X(OptionalTexts, conversationNumbers)  \
    X(bool, incoming)                      \
    X(SmsStatus, status)                   \
    X(SmsType, type)                       \
    X(OptionalTexts, mmsTypeItems)         \
    X(OptionalTexts, mmsDataItems)         \
    X(bool, groupMms)                      \
    X(bool, notified)                      \
    X(bool, delivered)

class SmsMessageUwp final {
    LINKDECK_SMS_MESSAGE_UWP_FIELDS(LINKDECK_MODEL_FIELD)
};

}  // namespace LinkdeckBtPwa::Obex::model::sms
