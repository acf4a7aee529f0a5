/*
 * Shows a toast with a single text that expires a fixed time after it was raised, measured on the
 * clock given at construction.
 */
#include "LinkdeckUniversalClient/UI/TextToastPresenter.h"

#include <plat/Exception.h>
#include <plat/notifications/ToastNotification.h>
#include <plat/notifications/ToastPlatform.h>

namespace LinkdeckUniversalClient::UI {

using plat::notifications::ToastNotification;
using plat::notifications::ToastNotificationManager;
using plat::notifications::ToastTemplateType;

// Null is refused here, so Show can use the clock without a test.
TextToastPresenter::TextToastPresenter(std::shared_ptr<plat::IClock> clock) : _clock(std::move(clock)) {
    if (!_clock) {
        throw plat::ArgumentNullException("clock");
    }
}

void TextToastPresenter::Show(const std::string& text) const {
    auto content = ToastNotificationManager::GetTemplateContent(ToastTemplateType::ToastText01);
    // The text is added as content of the template's text element and not pasted into markup.
    content.SelectSingleNode("//text")->AppendText(text);
    auto toast = std::make_shared<ToastNotification>(content);
    // The expiration is a point in time, not a duration: the clock's wall time now plus
    // kExpiration.
    toast->SetExpirationTime(_clock->WallNow() + kExpiration);
    ToastNotificationManager::CreateToastNotifier()->Show(toast);
}

}  // namespace LinkdeckUniversalClient::UI
