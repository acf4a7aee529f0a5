#pragma once

// What both notification chains need: the toast argument decoded into ToastData, a raw push
// turned into a PushNotification (decrypted, or plain JSON), and the expiry of a start-up
// argument queued for the page.
//
// Threads: any; no state.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <plat/Task.h>
#include <plat/ValueSet.h>
#include <plat/notifications/RawNotification.h>

#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"
#include "LinkdeckPwa/WebObjects/ToastData.h"

namespace LinkdeckSession::Notifications {

class INotificationsUtils {
public:
    INotificationsUtils() = default;
    INotificationsUtils(const INotificationsUtils&) = delete;
    INotificationsUtils& operator=(const INotificationsUtils&) = delete;
    virtual ~INotificationsUtils() = default;

    // Null for a null or empty argument. Otherwise the "toastType", "data" and
    // "activationType" of the activation string, plain or percent-encoded once more as a
    // whole; the first value of a name wins. Anything missing, unknown or malformed:
    // plat::Exception "Unable to parse toast args: <arguments>, exception=<inner text>".
    [[nodiscard]] virtual std::shared_ptr<LinkdeckPwa::WebObjects::ToastData> ParseToastArgs(
        const std::string& arguments, const plat::ValueSet& userInput) = 0;
    // The notification in the Web Push encrypted content; null (after a report) on any failure.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>>
    DecryptNotification(plat::notifications::RawNotification rawNotification) = 0;
    // The notification in the plain JSON content; plat::FormatException when it is malformed.
    [[nodiscard]] virtual std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>
    DeserializeNotification(const plat::notifications::RawNotification& rawNotification) = 0;
};

class NotificationsUtils final : public INotificationsUtils {
public:
    // How long a start-up argument queued for the page stays good, in milliseconds.
    static constexpr std::int64_t TOAST_ARG_JS_EXPIRY = 60'000;

    [[nodiscard]] std::shared_ptr<LinkdeckPwa::WebObjects::ToastData> ParseToastArgs(
        const std::string& arguments, const plat::ValueSet& userInput) override;
    [[nodiscard]] plat::Task<std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>>
    DecryptNotification(plat::notifications::RawNotification rawNotification) override;
    [[nodiscard]] std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>
    DeserializeNotification(const plat::notifications::RawNotification& rawNotification) override;

    // Now (UTC, the process's default clock) in whole milliseconds since 1970, plus
    // TOAST_ARG_JS_EXPIRY.
    [[nodiscard]] static double GetToastArgExpiryJs();

    // `text` with every %XX escape decoded ("+" stays "+"). plat::FormatException for a
    // malformed escape or a result that is not UTF-8.
    [[nodiscard]] static std::string PercentDecode(std::string_view text);
};

}  // namespace LinkdeckSession::Notifications
