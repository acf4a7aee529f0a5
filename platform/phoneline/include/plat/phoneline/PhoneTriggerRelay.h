#pragma once

// Turns the phone line's trigger notices into background-task activations, as the platform
// does: an incoming call on a line of the app starts the tasks registered for
// IncomingCallNotification, a dismissed call those for IncomingCallDismissed, a caller-identity
// request those for CallOriginDataRequest, each instance with its trigger's details. An
// in-process registration reaches the app through the task platform's activation handler.
//
// Threads: the notices arrive on the phone line's context; the task platform starts the
// instances on its pool. The phone line must outlive the relay.

#include <memory>

#include "plat/Event.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace plat::phoneline {

class PhoneTriggerRelay {
public:
    PhoneTriggerRelay(IPhoneLinePlatform& lines,
                      std::weak_ptr<appmodel::BackgroundTaskPlatform> tasks);

private:
    EventRegistration<const std::string&, const Guid&> incoming_;
    EventRegistration<std::int32_t, const std::string&, const std::string&, const std::string&>
        dismissed_;
    EventRegistration<const std::string&, const std::string&> origin_;
};

}  // namespace plat::phoneline
