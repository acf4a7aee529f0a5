#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"

#include <chrono>
#include <exception>

#include <plat/Exception.h>
#include <plat/TaskCombinators.h>
#include <plat/ThreadPool.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"

namespace LinkdeckPwa {

namespace {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// One subscribe at a time in the process, whichever factory object asks.
Brindlewave::Tasks::AsyncLock& SubscribeLock() {
    static Brindlewave::Tasks::AsyncLock lock;
    return lock;
}

double MillisecondsSinceEpoch(plat::WallTime time) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

void ClearParkedPayloads() { WebObjects::Push::PushSettingsManager::ClearList(); }

}  // namespace

PushSubscription::PushSubscription(AlternatePushChannel::Library::PushSubscription sub)
    : _sub(std::move(sub)), endpoint_(_sub.Endpoint), expirationTime_(MillisecondsSinceEpoch(_sub.ExpirationTime)) {}

std::shared_ptr<PushSubscription> PushSubscription::Create(
    std::shared_ptr<const AlternatePushChannel::Library::PushSubscription> sub) {
    if (!sub) {
        throw plat::ArgumentNullException("A push subscription needs the subscription it wraps.", "sub", nullptr);
    }
    return std::make_shared<PushSubscription>(*sub);
}

std::shared_ptr<PushSubscriptionJSON> PushSubscription::toJSON() const {
    auto keys = std::make_shared<PushSubscriptionKeysJSON>();
    keys->put_auth(_sub.Keys.Auth);
    keys->put_p256dh(_sub.Keys.P256DH);
    auto json = std::make_shared<PushSubscriptionJSON>();
    json->put_endpoint(endpoint_);
    json->put_expirationTime(expirationTime_);
    json->put_keys(std::move(keys));
    return json;
}

plat::Task<bool> PushSubscription::unsubscribe() {
    bool closed = false;
    try {
        if (_sub.Channel) {
            _sub.Channel->Close();
        }
        closed = true;
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Error during unsubscribe: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "unsubscribe");
    }
    ClearParkedPayloads();
    co_return closed;
}

plat::Task<std::shared_ptr<PushSubscription>> PushManagerFactory::GetSubscription(
    std::optional<std::string> applicationServerKey) {
    Logger::LogFunction("GetSubscription");
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    if (!applicationServerKey || applicationServerKey->empty()) {
        Logger::Log(level_enum::warn, "Warning: applicationServerKey is null or empty", "GetSubscription");
        co_return nullptr;
    }
    std::shared_ptr<PushSubscription> result;
    std::shared_ptr<Brindlewave::Tasks::AsyncLock::Releaser> grant;
    try {
        grant = co_await SubscribeLock().LockAsync("GetSubscription");
        Logger::Log("Entering locked section", "GetSubscription");
        auto subscription = co_await AlternatePushChannel::Library::PushManager::SubscribeAsync(
            *applicationServerKey, kChannelId);
        result = std::make_shared<PushSubscription>(std::move(subscription));
    } catch (...) {
        const auto failure = std::current_exception();
        Logger::Log(level_enum::err, "Error: Failed to subscribe: " + ExceptionUtils::ToStringNoStack(failure),
                    "GetSubscription");
        ErrorReporter::ReportException(failure);
    }
    if (grant) {
        grant->Dispose();
        Logger::Log("Exiting locked section", "GetSubscription");
    } else {
        Logger::Log(level_enum::warn, "Did not enter locked section", "GetSubscription");
    }
    co_return result;
}

plat::Task<std::shared_ptr<PushSubscription>> PushManagerFactory::Subscribe(SubscribeOptions opts) {
    Logger::LogFunction("Subscribe");
    return GetSubscription(std::move(opts.applicationServerKey));
}

}  // namespace LinkdeckPwa
