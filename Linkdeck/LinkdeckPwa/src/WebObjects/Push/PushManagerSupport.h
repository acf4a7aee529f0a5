#pragma once

// What the script-facing push managers share: how they give script a channel's expiry, close a
// channel for script, and log a failed subscribe.

#include <exception>
#include <string_view>

#include <plat/Clock.h>
#include <plat/notifications/PushNotificationChannel.h>

namespace LinkdeckPwa::PushManagerSupport {

// Whole milliseconds since 1970 (UTC).
[[nodiscard]] double MillisecondsSinceEpoch(plat::WallTime time);

// Closes `channel` (none: nothing to close); a failure is logged under `function` and answers
// false. Either way the parked push payloads are cleared afterwards.
bool CloseAndClearParkedPayloads(plat::notifications::PushNotificationChannel* channel, std::string_view function);

// Logs "Error: Failed to subscribe: ..." under `function` and reports the failure.
void LogAndReportSubscribeFailure(std::exception_ptr failure, std::string_view function);

}  // namespace LinkdeckPwa::PushManagerSupport
