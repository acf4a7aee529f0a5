/*
 * Holds the process-wide hub client and implements the in-memory one it starts with. Current and
 * SetCurrent read and swap one atomic slot. The in-memory client records each request under its
 * mutex, then fails it, holds it or completes it.
 */
#include "plat/notifications/NotificationHubClient.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/notifications/InMemoryNotificationHubClient.h"

namespace plat::notifications {
namespace {

// The function-local static is built on first use, and the language makes that safe when several
// threads arrive together.
AtomicSharedPtr<INotificationHubClient>& Slot() {
    static AtomicSharedPtr<INotificationHubClient> slot(std::make_shared<InMemoryNotificationHubClient>());
    return slot;
}

}  // namespace

std::shared_ptr<INotificationHubClient> NotificationHubClient::Current() { return Slot().load(); }

std::shared_ptr<INotificationHubClient> NotificationHubClient::SetCurrent(
    std::shared_ptr<INotificationHubClient> client) {
    // Passing null installs a fresh client with no requests, so Current does not return null.
    if (!client) {
        client = std::make_shared<InMemoryNotificationHubClient>();
    }
    return Slot().exchange(std::move(client));
}

Task<void> InMemoryNotificationHubClient::CreateOrUpdateInstallationAsync(std::string connectionString,
                                                                         std::string hubName,
                                                                         Installation installation) {
    TaskCompletionSource<void> done;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the outcome is chosen, so refused and held requests are listed too.
        requests_.push_back({std::move(connectionString), std::move(hubName), std::move(installation)});
        // A waiting failure wins over holding, and the exchange clears it, so only one request is
        // refused.
        if (failNext_) {
            done.SetException(std::make_exception_ptr(PlatformException(
                *std::exchange(failNext_, std::nullopt), "The notification hub refused the installation.")));
        } else if (hold_) {
            held_.push_back(done);
        } else {
            done.SetResult();
        }
    }
    return done.GetTask();
}

void InMemoryNotificationHubClient::FailNext(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNext_ = hresult;
}

void InMemoryNotificationHubClient::HoldCompletions(bool hold) {
    std::lock_guard lock(mutex_);
    // Turning this off affects later requests only; those already held wait for ReleaseHeld.
    hold_ = hold;
}

std::size_t InMemoryNotificationHubClient::ReleaseHeld() {
    std::vector<TaskCompletionSource<void>> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(held_);
    }
    // Completed outside the lock, so code that resumes here can call the client again.
    for (auto& request : pending) {
        request.SetResult();
    }
    return pending.size();
}

std::vector<InMemoryNotificationHubClient::Request> InMemoryNotificationHubClient::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace plat::notifications
