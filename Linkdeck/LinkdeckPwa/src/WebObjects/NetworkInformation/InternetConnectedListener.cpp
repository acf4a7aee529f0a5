#include "LinkdeckPwa/WebObjects/InternetConnectedListener.h"

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

void InternetConnectedListener::OnInternetConnected() {
    if (!_internetConnected.HasHandlers()) {
        return;
    }
    if (!IsInvocable()) {
        // Native handlers have no names; the event's stands for them.
        Brindlewave::UiCommon::Logger::Log("not invoking: InternetConnected due to policy");
        return;
    }
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_internetConnected, *this);
}

}  // namespace LinkdeckPwa::WebObjects
