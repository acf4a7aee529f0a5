#pragma once

// Web Push for script, shaped like the browser's: subscribe with the sender's application
// server key and get a subscription whose toJSON carries the endpoint, its expiration and the
// receiver keys. Backed by the app's own Web Push channel under the id "push".
//
// Never fails towards script: a failure resolves null (or false for unsubscribe) after a log
// line, and a subscribe failure is also reported. Work runs on the thread pool, one subscribe
// at a time per process (one lock shared by every factory object).

#include <memory>
#include <optional>
#include <string>

#include <plat/Task.h>

#include "LinkdeckPwa/AlternatePushChannel/PushSubscription.h"

namespace LinkdeckPwa {

// What script passes to subscribe, as a plain object.
struct SubscribeOptions {
    bool userVisibleOnly = false;  // not read
    std::optional<std::string> applicationServerKey;
};

class PushSubscriptionKeysJSON final {
public:
    [[nodiscard]] const std::string& get_auth() const noexcept { return auth_; }
    [[nodiscard]] const std::string& get_p256dh() const noexcept { return p256dh_; }
    void put_auth(std::string value) { auth_ = std::move(value); }
    void put_p256dh(std::string value) { p256dh_ = std::move(value); }

private:
    std::string auth_;
    std::string p256dh_;
};

class PushSubscriptionJSON final {
public:
    [[nodiscard]] const std::string& get_endpoint() const noexcept { return endpoint_; }
    [[nodiscard]] std::optional<double> get_expirationTime() const noexcept { return expirationTime_; }
    [[nodiscard]] std::shared_ptr<PushSubscriptionKeysJSON> get_keys() const { return keys_; }
    void put_endpoint(std::string value) { endpoint_ = std::move(value); }
    void put_expirationTime(std::optional<double> value) noexcept { expirationTime_ = value; }
    void put_keys(std::shared_ptr<PushSubscriptionKeysJSON> value) { keys_ = std::move(value); }

private:
    std::string endpoint_;
    std::optional<double> expirationTime_;
    std::shared_ptr<PushSubscriptionKeysJSON> keys_;
};

class PushSubscription final {
public:
    explicit PushSubscription(AlternatePushChannel::Library::PushSubscription sub);
    // What script's declaration makes one from; only native code holds the subscription it
    // wraps. Throws plat::ArgumentNullException for null.
    [[nodiscard]] static std::shared_ptr<PushSubscription> Create(
        std::shared_ptr<const AlternatePushChannel::Library::PushSubscription> sub);

    [[nodiscard]] const std::string& get_endpoint() const noexcept { return endpoint_; }
    // Milliseconds since 1970 (UTC) until the channel expires.
    [[nodiscard]] std::optional<double> get_expirationTime() const noexcept { return expirationTime_; }
    [[nodiscard]] std::shared_ptr<PushSubscriptionJSON> toJSON() const;
    // Closes the channel: true, or false when that fails. Either way the parked push
    // payloads are cleared; the stored subscription is kept.
    [[nodiscard]] plat::Task<bool> unsubscribe();

private:
    const AlternatePushChannel::Library::PushSubscription _sub;
    const std::string endpoint_;
    const std::optional<double> expirationTime_;
};

class PushManagerFactory final {
public:
    static constexpr const char* kChannelId = "push";

    // The subscription for `applicationServerKey` (Base64url), or null: for a null or empty
    // key (without waiting for the lock) and on any failure.
    [[nodiscard]] plat::Task<std::shared_ptr<PushSubscription>> GetSubscription(
        std::optional<std::string> applicationServerKey);
    [[nodiscard]] plat::Task<std::shared_ptr<PushSubscription>> Subscribe(SubscribeOptions opts);
};

}  // namespace LinkdeckPwa
