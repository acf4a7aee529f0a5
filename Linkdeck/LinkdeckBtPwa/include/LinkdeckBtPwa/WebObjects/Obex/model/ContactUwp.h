#pragma once

// A phonebook contact and a phonebook listing line as script sees them: plain copies of the
// core's fields (see SmsMessageUwp), readable after the core lets go. Script may make one and
// set every field. `numbers` keeps the core's order and is null when the contact has none.
//
// Threads: no lock; script's own thread uses it once it is handed over.

#include <cstdint>
#include <optional>

#include "LinkdeckBtPwa/WebObjects/Obex/model/ModelField.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/TextMap.h"

namespace LinkdeckBtPwa::Obex::model::phonebook {

using sms::OptionalBytes;
using sms::OptionalText;
using OptionalTextMap = std::optional<TextMap>;

// X(type, name), in declaration order.
#define LINKDECK_CONTACT_UWP_FIELDS(X) \
    X(OptionalText, name)              \
    X(OptionalTextMap, numbers)        \
    X(OptionalBytes, imageData)        \
    X(OptionalText, imageType)         \
    X(OptionalText, imageUrl)          \
    X(OptionalText, org)               \
    X(OptionalText, mainNumber)        \
    X(OptionalText, handle)            \
    X(std::int32_t, version)

#define LINKDECK_CONTACT_ENTRY_UWP_FIELDS(X) \
    X(OptionalText, handle)                  \
    X(OptionalText, name)                    \
    X(std::int32_t, version)

class ContactUwp final {
    LINKDECK_CONTACT_UWP_FIELDS(LINKDECK_MODEL_FIELD)
};

class ContactEntryUwp final {
    LINKDECK_CONTACT_ENTRY_UWP_FIELDS(LINKDECK_MODEL_FIELD)
};

}  // namespace LinkdeckBtPwa::Obex::model::phonebook
