#include "plat/notifications/InMemoryPushNotificationChannelManager.h"

#include <map>
#include <utility>

#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/TaskCompletionSource.h"

namespace plat::notifications {
namespace {

constexpr const char* kUriPrefix = "https://push.linkdeck.invalid/channel/";

}  // namespace

struct InMemoryPushNotificationChannelManager::State {
    struct Record {
        std::string uri;
        WallTime expiration;
        bool invalidated = false;
        std::vector<std::weak_ptr<PushNotificationChannel>> handedOut;
    };

    mutable std::mutex mutex;
    bool supported = true;
    std::optional<std::int32_t> failNext;
    std::optional<std::int32_t> failNextClose;
    std::map<std::string, Record> records;
    std::vector<ChannelRequest> requests;
    std::vector<std::string> closedUris;

    void OnClosed(const PushNotificationChannel& channel) {
        std::unique_lock lock(mutex);
        if (failNextClose) {
            const auto hresult = *std::exchange(failNextClose, std::nullopt);
            lock.unlock();
            throw PlatformException(hresult, "The channel could not be closed.");
        }
        closedUris.push_back(channel.Uri());
        if (auto found = records.find(channel.ChannelId());
            found != records.end() && found->second.uri == channel.Uri()) {
            found->second.invalidated = true;
        }
    }
};

InMemoryPushNotificationChannelManager::InMemoryPushNotificationChannelManager(
    std::shared_ptr<IClock> clock)
    : clock_(std::move(clock)),
      state_(std::make_shared<State>()),
      delivery_(EventLoop::Start("PushDelivery")) {
    if (!clock_) {
        throw ArgumentNullException("A channel manager needs a clock.", "clock", nullptr);
    }
}

InMemoryPushNotificationChannelManager::~InMemoryPushNotificationChannelManager() {
    // Requests still waiting on the loop end canceled rather than vanish.
    (void)delivery_->ShutdownNow();
}

bool InMemoryPushNotificationChannelManager::IsAlternateKeyChannelSupported() const {
    std::lock_guard lock(state_->mutex);
    return state_->supported;
}

Task<std::shared_ptr<PushNotificationChannel>>
InMemoryPushNotificationChannelManager::CreatePushNotificationChannelForApplicationAsync() {
    return Request({}, kApplicationChannelId, false);
}

Task<std::shared_ptr<PushNotificationChannel>> InMemoryPushNotificationChannelManager::
    CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(
        std::vector<std::uint8_t> keyBytes, std::string channelId) {
    if (channelId.empty()) {
        // The empty id is the primary channel's.
        return FromException<std::shared_ptr<PushNotificationChannel>>(
            ArgumentException("A raw channel needs an id.", "channelId", nullptr));
    }
    return Request(std::move(keyBytes), std::move(channelId), true);
}

Task<std::shared_ptr<PushNotificationChannel>> InMemoryPushNotificationChannelManager::Request(
    std::vector<std::uint8_t> keyBytes, std::string channelId, bool alternateKey) {
    TaskCompletionSource<std::shared_ptr<PushNotificationChannel>> result;
    auto work = [state = state_, clock = clock_, result, keyBytes = std::move(keyBytes),
                 channelId = std::move(channelId), alternateKey]() mutable {
        std::shared_ptr<PushNotificationChannel> channel;
        std::exception_ptr failure;
        {
            std::lock_guard lock(state->mutex);
            state->requests.push_back({keyBytes, channelId});
            if (alternateKey && !state->supported) {
                failure = std::make_exception_ptr(
                    NotSupportedException("Raw channels with an alternate key are not supported."));
            } else if (state->failNext) {
                failure = std::make_exception_ptr(PlatformException(
                    *std::exchange(state->failNext, std::nullopt), "The channel request failed."));
            } else {
                const auto now = clock->WallNow();
                auto& record = state->records[channelId];
                if (record.uri.empty() || record.invalidated || now >= record.expiration) {
                    record = State::Record{
                        kUriPrefix + Guid::NewGuid().ToString(), now + kChannelLifetime, false, {}};
                }
                std::weak_ptr<State> weakState = state;
                channel = std::make_shared<PushNotificationChannel>(
                    record.uri, record.expiration, channelId,
                    [weakState](const PushNotificationChannel& closed) {
                        if (auto alive = weakState.lock()) {
                            alive->OnClosed(closed);
                        }
                    });
                std::erase_if(record.handedOut, [](const auto& weak) { return weak.expired(); });
                record.handedOut.push_back(channel);
            }
        }
        if (failure) {
            result.SetException(failure);
        } else {
            result.SetResult(std::move(channel));
        }
    };
    if (!delivery_->TryPost(std::move(work))) {
        result.SetException(ObjectDisposedException("The channel manager has shut down."));
    }
    return result.GetTask();
}

void InMemoryPushNotificationChannelManager::SetAlternateKeyChannelSupported(bool supported) {
    std::lock_guard lock(state_->mutex);
    state_->supported = supported;
}

void InMemoryPushNotificationChannelManager::FailNextCreation(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failNext = hresult;
}

void InMemoryPushNotificationChannelManager::FailNextClose(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failNextClose = hresult;
}

void InMemoryPushNotificationChannelManager::ExpireChannel(const std::string& channelId) {
    std::lock_guard lock(state_->mutex);
    if (auto found = state_->records.find(channelId); found != state_->records.end()) {
        found->second.invalidated = true;
    }
}

std::vector<InMemoryPushNotificationChannelManager::ChannelRequest>
InMemoryPushNotificationChannelManager::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<std::string> InMemoryPushNotificationChannelManager::ClosedUris() const {
    std::lock_guard lock(state_->mutex);
    return state_->closedUris;
}

Task<std::size_t> InMemoryPushNotificationChannelManager::DeliverAsync(
    RawNotification notification) {
    TaskCompletionSource<std::size_t> result;
    auto work = [state = state_, clock = clock_, result, notification = std::move(notification)] {
        std::vector<std::shared_ptr<PushNotificationChannel>> receivers;
        {
            std::lock_guard lock(state->mutex);
            if (auto found = state->records.find(notification.ChannelId);
                found != state->records.end() && !found->second.invalidated &&
                clock->WallNow() < found->second.expiration) {
                for (const auto& weak : found->second.handedOut) {
                    if (auto channel = weak.lock(); channel && !channel->IsClosed()) {
                        receivers.push_back(std::move(channel));
                    }
                }
            }
        }
        try {
            for (const auto& channel : receivers) {
                channel->PushNotificationReceived.Raise(*channel, notification);
            }
            result.SetResult(receivers.size());
        } catch (...) {
            result.SetException(std::current_exception());
        }
    };
    if (!delivery_->TryPost(std::move(work))) {
        result.SetException(ObjectDisposedException("The channel manager has shut down."));
    }
    return result.GetTask();
}

}  // namespace plat::notifications
