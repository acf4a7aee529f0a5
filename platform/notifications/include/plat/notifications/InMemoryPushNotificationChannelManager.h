#pragma once

// The push channel manager of this machine: no push service reaches it, so channels live in
// memory and tests (or a loopback sender) push to them through DeliverAsync.
//
// The primary channel is the one under the empty id (kApplicationChannelId): DeliverAsync and
// ExpireChannel reach it by that id. A channel id keeps its URI while its channel is valid: until its expiration (30 days after
// it was made, read on the injected clock's wall time) and until a channel of it is closed or
// expired through the test controls. The next request then gets a new URI.
//
// Threads: safe from any thread. Requests complete and notifications are raised on the
// manager's own delivery thread, never inside the caller's call.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/notifications/PushNotificationChannelManager.h"

namespace plat::notifications {

class InMemoryPushNotificationChannelManager final : public PushNotificationChannelManager {
public:
    // How long a new channel stays valid.
    static constexpr auto kChannelLifetime = std::chrono::hours(24 * 30);
    // The id the app's primary channel goes by in requests, deliveries and the controls.
    static constexpr const char* kApplicationChannelId = "";

    explicit InMemoryPushNotificationChannelManager(std::shared_ptr<IClock> clock = DefaultClock());
    ~InMemoryPushNotificationChannelManager() override;

    [[nodiscard]] Task<std::shared_ptr<PushNotificationChannel>> CreatePushNotificationChannelForApplicationAsync()
        override;
    [[nodiscard]] bool IsAlternateKeyChannelSupported() const override;
    [[nodiscard]] Task<std::shared_ptr<PushNotificationChannel>>
    CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(
        std::vector<std::uint8_t> keyBytes, std::string channelId) override;

    // ---- test controls ----

    struct ChannelRequest {
        std::vector<std::uint8_t> KeyBytes;
        std::string ChannelId;
    };

    // Answers IsAlternateKeyChannelSupported; while false, alternate-key requests fail as not
    // supported.
    void SetAlternateKeyChannelSupported(bool supported);
    // The next request fails with a PlatformException of `hresult`; later ones succeed.
    void FailNextCreation(std::int32_t hresult);
    // The next Close() of a channel fails with a PlatformException of `hresult` and leaves the
    // channel open; later ones succeed.
    void FailNextClose(std::int32_t hresult);
    // Ends the validity of the id's channel now: its next request gets a new URI.
    void ExpireChannel(const std::string& channelId);
    // Every request so far, failed ones included, in order (the primary channel's with no key
    // and the empty id).
    [[nodiscard]] std::vector<ChannelRequest> Requests() const;
    // The URI of every Close() call so far, in order.
    [[nodiscard]] std::vector<std::string> ClosedUris() const;
    // Raises PushNotificationReceived, on the delivery thread, on every open channel object
    // handed out for the id's current URI; completes with how many channels received it.
    [[nodiscard]] Task<std::size_t> DeliverAsync(RawNotification notification);

private:
    struct State;
    [[nodiscard]] Task<std::shared_ptr<PushNotificationChannel>> Request(std::vector<std::uint8_t> keyBytes,
                                                                         std::string channelId,
                                                                         bool alternateKey);

    std::shared_ptr<IClock> clock_;
    std::shared_ptr<State> state_;
    std::unique_ptr<EventLoop> delivery_;
};

}  // namespace plat::notifications
