#pragma once

// Helpers for app-service tests: waiting with a deadline, activations collected in arrival
// order, and a connection's events recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace plat::appmodel::testing {

inline constexpr auto kDeadline = std::chrono::seconds(20);

template <typename T>
T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("no completion at line " + std::to_string(where.line()));
    }
    return task.Get();
}

inline ValueSet Set(std::string key, Value value) {
    ValueSet set;
    set.Insert(std::move(key), std::move(value));
    return set;
}

// A queue that waits: items pushed from any thread, taken in order with a deadline.
template <typename T>
class WaitQueue {
public:
    void Push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        arrived_.notify_all();
    }
    // Throws TimeoutException when nothing arrives within the deadline.
    T Next() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, kDeadline, [this] { return !items_.empty(); })) {
            throw TimeoutException("nothing arrived");
        }
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    [[nodiscard]] std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<T> items_;
};

// Collects activations in arrival order and keeps each one's task running (with a deferral),
// as a provider that serves its connections does.
class Activations {
public:
    void Push(const std::shared_ptr<IBackgroundTaskInstance>& instance) {
        auto details =
            std::dynamic_pointer_cast<const AppServiceTriggerDetails>(instance->TriggerDetails());
        auto deferral = instance->GetDeferral();
        // Subscribed before the handler returns, as a provider does: nothing can be missed.
        (void)instance->Canceled().Add(
            [records = cancellations_](const IBackgroundTaskInstance& canceled,
                                       BackgroundTaskCancellationReason reason) {
                records->Push({canceled.InstanceId(), reason});
            });
        {
            std::lock_guard lock(mutex_);
            kept_.push_back({instance, deferral});
        }
        instances_.Push(instance);
        details_.Push(std::const_pointer_cast<AppServiceTriggerDetails>(std::move(details)));
    }
    [[nodiscard]] AppServiceActivationHandler Handler() {
        return [this](std::shared_ptr<IBackgroundTaskInstance> instance) {
            Push(instance);
        };
    }
    // The next activation's details; throws TimeoutException when none arrives.
    [[nodiscard]] std::shared_ptr<AppServiceTriggerDetails> Next() { return details_.Next(); }
    // The instances in the same order (taken separately from Next()).
    [[nodiscard]] std::shared_ptr<IBackgroundTaskInstance> NextInstance() {
        return instances_.Next();
    }
    struct Cancellation {
        Guid instanceId;
        BackgroundTaskCancellationReason reason;
    };
    // Every Canceled raised on any of the activations, in order.
    [[nodiscard]] WaitQueue<Cancellation>& Cancellations() {
        return *cancellations_;
    }
    // Completes the deferral kept for `instance`, so its task may end.
    void Release(const IBackgroundTaskInstance& instance) {
        std::shared_ptr<BackgroundTaskDeferral> deferral;
        {
            std::lock_guard lock(mutex_);
            for (auto& kept : kept_) {
                if (kept.instance.get() == &instance) {
                    deferral = std::exchange(kept.deferral, nullptr);
                }
            }
        }
        if (deferral) {
            deferral->Complete();
        }
    }

private:
    struct Kept {
        std::shared_ptr<IBackgroundTaskInstance> instance;
        std::shared_ptr<BackgroundTaskDeferral> deferral;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
    WaitQueue<std::shared_ptr<AppServiceTriggerDetails>> details_;
    WaitQueue<std::shared_ptr<IBackgroundTaskInstance>> instances_;
    std::shared_ptr<WaitQueue<Cancellation>> cancellations_ =
        std::make_shared<WaitQueue<Cancellation>>();
};

// Holds a connection, answers every request with its own message plus "answered": true, and
// records what arrived. The records outlive the peer (late events find them).
struct EchoingPeer {
    struct Records {
        WaitQueue<ValueSet> requests;
        WaitQueue<AppServiceClosedStatus> closed;
    };

    explicit EchoingPeer(std::shared_ptr<IAppServiceConnection> held)
        : connection(std::move(held)), records(std::make_shared<Records>()) {
        (void)connection->AddServiceClosed(
            [records = records](AppServiceClosedStatus s) { records->closed.Push(s); });
        (void)connection->AddRequestReceived(
            [records = records](const std::shared_ptr<AppServiceRequestReceivedEventArgs>& args) {
                auto answer = args->Request()->Message();
                answer.Insert("answered", true);
                records->requests.Push(args->Request()->Message());
                (void)args->Request()->SendResponseAsync(std::move(answer));
            });
    }

    std::shared_ptr<IAppServiceConnection> connection;
    std::shared_ptr<Records> records;
    WaitQueue<ValueSet>& requests = records->requests;
    WaitQueue<AppServiceClosedStatus>& closed = records->closed;
};

}  // namespace plat::appmodel::testing
