// What a push or a toast activation brings from outside: the first byte chooses the parser
// (even: a pushed notification's JSON, odd: a toast activation's argument), the rest is its text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "plat/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    LinkdeckSession::Notifications::NotificationsUtils utils;
    try {
        if (data[0] % 2 == 0) {
            plat::notifications::RawNotification raw;
            raw.Content = text;
            const auto notification = utils.DeserializeNotification(raw);
            // What is read must write back and read again to the same notification.
            if (!LinkdeckPwa::WebObjects::Push::PushNotification::FromJson(notification->ToJson(2))
                     ->Equals(*notification)) {
                __builtin_trap();
            }
            (void)notification->ForScript();
        } else {
            plat::ValueSet input;
            input.Insert("tbReply", text);
            (void)utils.ParseToastArgs(text, input);
        }
    } catch (const plat::Exception&) {
    }
    return 0;
}
