#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"

#include <exception>

#include <plat/Exception.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;

PushNotifListener::PushNotifListener() : _syncContext(RequireCurrentContext("PushNotifListener")) {}

void PushNotifListener::OnPushNotifReceived(std::shared_ptr<Push::PushNotification> notif) {
    if (!notif) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'notif')");
    }
    (void)_syncContext->TryPost([self = shared_from_this(), notif = std::move(notif)] {
        try {
            const bool hasListeners = self->received_.HasHandlers();
            Logger::Log(std::string("invoking push received. eventHasListeners=") +
                            (hasListeners ? "True" : "False"),
                        "OnPushNotifReceived");
            if (hasListeners) {
                DelegateExtensions::InvokeConditionally(self->received_, *self, notif->ForScript());
            }
        } catch (...) {
            Logger::Log(Brindlewave::UiCommon::level_enum::err,
                        "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "OnPushNotifReceived");
        }
    });
}

}  // namespace LinkdeckPwa::WebObjects
