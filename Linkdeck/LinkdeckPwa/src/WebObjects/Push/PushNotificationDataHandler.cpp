#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"

#include <cmath>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include <plat/TaskCompletionSource.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects::Push {

namespace {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;

// Hands the store's drain to `result`; awaited on the handler's context, never blocking it.
plat::Task<void> RelayPairs(plat::TaskCompletionSource<PushNotificationDataPairList> result) {
    try {
        auto pairs = co_await PushSettingsManager::DequeueLocalPayloadPairsAsync();
        result.TrySetResult(std::move(pairs));
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
}

}  // namespace

PushNotificationDataHandler::PushNotificationDataHandler()
    : _syncContext(RequireCurrentContext("PushNotificationDataHandler")) {}

plat::Task<PushNotificationDataPairList>
PushNotificationDataHandler::DequeuePendingPushNotificationDataPairs() {
    plat::TaskCompletionSource<PushNotificationDataPairList> result(
        plat::TaskCreationOptions::RunContinuationsAsynchronously);
    (void)_syncContext->TryPost([result] { plat::Detach(RelayPairs(result)); });
    return result.GetTask();
}

void PushNotificationDataHandler::SetExpireTimeMinutes(double expireTimeMinutes) {
    Logger::Log(fmt::format("{0}", expireTimeMinutes), "SetExpireTimeMinutes");
    expireTimeMinutes_.store(expireTimeMinutes);
}

std::int64_t PushNotificationDataHandler::GetPushNotificationDataExpiration() const {
    const double milliseconds = std::trunc(expireTimeMinutes_.load() * 60.0 * 1000.0);
    // A value script set beyond what the count can hold saturates instead of overflowing.
    if (std::isnan(milliseconds)) {
        return 0;
    }
    if (milliseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (milliseconds <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(milliseconds);
}

void PushNotificationDataHandler::DispatchOnPushNotificationDataReady() {
    Logger::LogFunction("DispatchOnPushNotificationDataReady");
    if (ready_.HasHandlers()) {
        DelegateExtensions::InvokeConditionally(ready_, *this);
    }
}

}  // namespace LinkdeckPwa::WebObjects::Push
