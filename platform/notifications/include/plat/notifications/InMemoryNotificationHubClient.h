#pragma once

// The notification hub client of this machine: records every installation it is asked to
// make, in order, and completes at once unless a test holds completions back.
//
// Threads: safe from any thread. A held request completes on the thread that releases it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/TaskCompletionSource.h"
#include "plat/notifications/NotificationHubClient.h"

namespace plat::notifications {

class InMemoryNotificationHubClient final : public INotificationHubClient {
public:
    struct Request {
        std::string ConnectionString;
        std::string HubName;
        ::plat::notifications::Installation Installation;
    };

    [[nodiscard]] Task<void> CreateOrUpdateInstallationAsync(std::string connectionString, std::string hubName,
                                                             Installation installation) override;

    // ---- test controls ----

    // The next request fails with a PlatformException of `hresult` (recorded all the same);
    // later ones succeed.
    void FailNext(std::int32_t hresult);
    // While held, requests stay pending until ReleaseHeld.
    void HoldCompletions(bool hold);
    // Completes every pending request, in order; returns how many there were.
    std::size_t ReleaseHeld();
    // Every request so far, failed and pending ones included, in order.
    [[nodiscard]] std::vector<Request> Requests() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::int32_t> failNext_;
    bool hold_ = false;
    std::vector<Request> requests_;
    std::vector<TaskCompletionSource<void>> held_;
};

}  // namespace plat::notifications
