#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"

#include <exception>

#include <plat/Exception.h>
#include <plat/TaskCombinators.h>
#include <plat/ThreadPool.h>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"
#include "PushManagerSupport.h"

namespace LinkdeckPwa {

namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// One subscribe at a time in the process, whichever factory object asks.
Brindlewave::Tasks::AsyncLock& SubscribeLock() {
    static Brindlewave::Tasks::AsyncLock lock;
    return lock;
}

}  // namespace

PushSubscription::PushSubscription(AlternatePushChannel::Library::PushSubscription sub)
    : _sub(std::move(sub)), endpoint_(_sub.Endpoint), expirationTime_(PushManagerSupport::MillisecondsSinceEpoch(_sub.ExpirationTime)) {}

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
    co_return PushManagerSupport::CloseAndClearParkedPayloads(_sub.Channel.get(), "unsubscribe");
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
        PushManagerSupport::LogAndReportSubscribeFailure(std::current_exception(), "GetSubscription");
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
