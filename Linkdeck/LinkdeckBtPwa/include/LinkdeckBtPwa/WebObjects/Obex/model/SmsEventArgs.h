#pragma once

// The payloads of the message object's send-status and folder-move events, made with all
// their fields from what the core's signal carried; script reads and may overwrite them but
// cannot make one.

#include <utility>

#include "LinkdeckBtPwa/WebObjects/Obex/model/SmsMessageUwp.h"

namespace LinkdeckBtPwa::Obex::model::sms {

#define LINKDECK_MESSAGE_SEND_STATUS_CHANGED_ARGS_FIELDS(X) \
    X(OptionalText, handle)                                 \
    X(bool, succeeded)

class MessageSendStatusChangedArgs final {
public:
    MessageSendStatusChangedArgs(OptionalText handle, bool succeeded)
        : _handle(std::move(handle)), _succeeded(succeeded) {}

    LINKDECK_MESSAGE_SEND_STATUS_CHANGED_ARGS_FIELDS(LINKDECK_MODEL_FIELD)
};

#define LINKDECK_MESSAGE_SHIFT_EVENT_ARGS_FIELDS(X) \
    X(OptionalText, handle)                         \
    X(OptionalText, oldFolder)                      \
    X(OptionalText, newFolder)

class MessageShiftEventArgs final {
public:
    MessageShiftEventArgs(OptionalText handle, OptionalText oldFolder, OptionalText newFolder)
        : _handle(std::move(handle)), _oldFolder(std::move(oldFolder)), _newFolder(std::move(newFolder)) {}

    LINKDECK_MESSAGE_SHIFT_EVENT_ARGS_FIELDS(LINKDECK_MODEL_FIELD)
};

}  // namespace LinkdeckBtPwa::Obex::model::sms
