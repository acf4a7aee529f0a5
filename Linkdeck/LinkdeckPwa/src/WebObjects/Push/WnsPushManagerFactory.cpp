/*
 * Registers the app's push channel with a notification hub and hands it out wrapped in an object
 * through which its expiry can be read and the channel closed. GetChannel moves to the thread
 * pool, takes the process-wide registration lock, asks for a channel, and sends its URI with the
 * installation id to the hub. The wrapper is made only after the hub call has completed, so the
 * result is either a registered channel or null. Failures on the way are logged and reported.
 */
#include "LinkdeckPwa/WebObjects/Push/WnsPushManagerFactory.h"

#include <exception>

#include <plat/Exception.h>
#include <plat/TaskCombinators.h>
#include <plat/ThreadPool.h>
#include <plat/notifications/NotificationHubClient.h>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckPwa/AlternatePushChannel/PushContext.h"
#include "PushManagerSupport.h"

namespace LinkdeckPwa {

namespace {

using Brindlewave::UiCommon::Logger;

// One registration at a time in the process, whichever factory object asks.
Brindlewave::Tasks::AsyncLock& RegistrationLock() {
    static Brindlewave::Tasks::AsyncLock lock;
    return lock;
}

}  // namespace

PushChannel::PushChannel(std::shared_ptr<plat::notifications::PushNotificationChannel> channel)
    : _channel(std::move(channel)) {
    // The check reads the member because the parameter has already been moved from and is null by
    // now.
    if (!_channel) {
        throw plat::ArgumentNullException("A push channel object needs the channel it wraps.", "channel", nullptr);
    }
}

std::shared_ptr<PushChannel> PushChannel::Create(std::shared_ptr<plat::notifications::PushNotificationChannel> channel) {
    return std::make_shared<PushChannel>(std::move(channel));
}

std::optional<double> PushChannel::get_ExpirationTime() const {
    return PushManagerSupport::MillisecondsSinceEpoch(_channel->ExpirationTime());
}

void PushChannel::Unsubscribe() { (void)PushManagerSupport::CloseAndClearParkedPayloads(_channel.get(), "Unsubscribe"); }

plat::Task<std::shared_ptr<PushChannel>> WnsPushManagerFactory::GetChannel(std::string connectionString,
                                                                           std::string hubName,
                                                                           std::string installationId) {
    Logger::LogFunction("GetChannel");
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    std::shared_ptr<PushChannel> result;
    // Declared outside the try block so that the release below can follow a failed registration as
    // well as a successful one.
    std::shared_ptr<Brindlewave::Tasks::AsyncLock::Releaser> grant;
    try {
        grant = co_await RegistrationLock().LockAsync("GetChannel");
        auto channel = co_await AlternatePushChannel::Library::PushContext::Current()
                           ->ChannelManager()
                           .CreatePushNotificationChannelForApplicationAsync();
        // The URI is read here, before the channel itself is moved into the wrapper.
        plat::notifications::Installation installation{std::move(installationId), channel->Uri(), kPlatform};
        const auto hub = plat::notifications::NotificationHubClient::Current();
        co_await hub->CreateOrUpdateInstallationAsync(std::move(connectionString), std::move(hubName),
                                                      std::move(installation));
        result = std::make_shared<PushChannel>(std::move(channel));
    } catch (...) {
        PushManagerSupport::LogAndReportSubscribeFailure(std::current_exception(), "GetChannel");
    }
    // The grant is null when LockAsync itself threw; then there is nothing to release.
    if (grant) {
        grant->Dispose();
    }
    co_return result;
}

}  // namespace LinkdeckPwa
