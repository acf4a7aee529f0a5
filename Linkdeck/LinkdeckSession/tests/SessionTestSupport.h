/*
 * Lets asynchronous client and server code run in tests without sockets or real delays. A
 * QueueConnector makes an in-memory stream pair, keeps the client end and pushes the server end
 * into a ConnectionQueue, from which a QueueAcceptor hands it to the server. Sequence turns calls
 * made on other threads into tasks a test can wait for, and Await puts a deadline on such waits.
 * The queue and the sequence complete their tasks after releasing their locks, so a continuation
 * may call back into them.
 */
#pragma once

// Fakes for the stream server and client: a class factory over a container of the test's own,
// scripted acceptors and connectors over in-memory stream pairs, a JSON serialization, and a
// manual clock that reports the timers made on it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "Common/Factory/IClassFactory.h"
#include "Common/Ipc/IIpcSerialization.h"
#include "Common/Ipc/IIpcServerConnectionAcceptor.h"
#include "Common/Ipc/IIpcStreamConnector.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Clock.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"
#include "plat/ioc/Container.h"
#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Testing {

// Bounds only a wait that would otherwise hang; a task that completes ends its wait at once.
inline constexpr std::chrono::seconds kDeadline{20};

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    // Get rethrows the task's own failure, so EXPECT_THROW around Await sees the original
    // exception type. A missed deadline is a runtime_error instead.
    return task.Get();
}

// How many logged lines contain `text`.
inline std::size_t LinesContaining(const Brindlewave::Testing::RecordingLogger& log, const std::string& text) {
    std::size_t count = 0;
    for (const auto& line : log.Texts()) {
        // Counts lines, not occurrences: a line containing the text twice adds one.
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The IClassFactory the components get, forwarding to a container the test fills.
class ContainerFactory final : public Brindlewave::Factory::IClassFactory {
public:
    // Public so that a test can register its services here before the component resolves them.
    plat::ioc::Container container;

protected:
    std::any ResolveService(const plat::ioc::ServiceId& service,
                            std::optional<std::string_view> key,
                            const plat::ioc::Arguments& arguments) override {
        return container.ResolveService(service, key, arguments);
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId& service) override {
        return container.ResolveAllServices(service);
    }
    void ReleaseInstance(const void* identity) override { container.ReleaseInstance(identity); }
};

// Values completing one after another: Next(i) is the i-th value pushed (from 0).
template <typename T>
class Sequence {
public:
    void Push(T value) {
        std::optional<plat::TaskCompletionSource<T>> waiter;
        {
            std::lock_guard lock(mutex_);
            values_.push_back(value);
            // The value is already stored, so its index is the size minus one: the third push has
            // index 2 and wakes whoever called Next(2).
            if (auto it = waiters_.find(values_.size() - 1); it != waiters_.end()) {
                waiter = it->second;
                waiters_.erase(it);
            }
        }
        // Completed outside the lock, because code resumed by it may call Next or Values, which
        // take the same mutex.
        if (waiter) {
            waiter->SetResult(std::move(value));
        }
    }
    [[nodiscard]] plat::Task<T> Next(std::size_t index) {
        std::lock_guard lock(mutex_);
        if (index < values_.size()) {
            return plat::FromResult(T(values_[index]));
        }
        // try_emplace keeps an existing entry, so several callers waiting for one index share a
        // single completion. Continuations run asynchronously and so do not run inside the Push
        // that completes them.
        auto [it, inserted] = waiters_.try_emplace(
            index, plat::TaskCompletionSource<T>(
                       plat::TaskCreationOptions::RunContinuationsAsynchronously));
        return it->second.GetTask();
    }
    [[nodiscard]] std::vector<T> Values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
    std::map<std::size_t, plat::TaskCompletionSource<T>> waiters_;
};

// What the acceptors hand out, in order: connections and failures. An Accept with nothing
// queued waits for the next push or its cancellation.
class ConnectionQueue {
public:
    using Stream = std::shared_ptr<plat::net::IByteStream>;
    using Outcome = std::variant<Stream, std::exception_ptr>;

    // Goes to the longest-waiting Accept if there is one and is queued otherwise, so outcomes are
    // handed out in the order they were pushed.
    void Push(Outcome outcome) {
        std::optional<Waiter> waiter;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                queued_.push_back(std::move(outcome));
                return;
            }
            waiter = std::move(waiters_.front());
            waiters_.pop_front();
        }
        Deliver(waiter->completion, std::move(outcome));
    }
    // The stream the server reads, after `bytes` were written to its other end and it closed.
    void PushMessage(const std::string& bytes) {
        auto [server_end, client_end] = plat::net::CreateMemoryStreamPair();
        Await(client_end->WriteAllAsync(plat::net::Bytes(bytes.begin(), bytes.end())));
        client_end->ShutdownWrite();
        client_end->Close();
        // Queued only once all bytes are written and the other end is closed, so the server never
        // meets a half-written message.
        Push(server_end);
    }
    void PushFailure(std::exception_ptr failure) { Push(std::move(failure)); }

    plat::Task<Stream> Accept(plat::CancellationToken ct) {
        acceptCalls.Push(plat::ThreadPool::Default()->HasThreadAccess());
        plat::TaskCompletionSource<Stream> completion(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        auto task = completion.GetTask();
        std::optional<Outcome> ready;
        // Shared with the Waiter, because the waiter is queued before the registration exists; it
        // is filled in further down.
        auto registration = std::make_shared<plat::CancellationRegistration>();
        {
            std::lock_guard lock(mutex_);
            // A queued outcome wins even over a token that is already canceled. With an empty
            // queue and a canceled token no waiter is added, and the callback registered below
            // cancels the task right away.
            if (!queued_.empty()) {
                ready = std::move(queued_.front());
                queued_.pop_front();
            } else if (!ct.IsCancellationRequested()) {
                waiters_.push_back(Waiter{completion, registration});
            }
        }
        if (ready) {
            Deliver(completion, std::move(*ready));
            return task;
        }
        // Registered outside the lock: a token canceled meanwhile runs the callback inline.
        *registration = ct.Register([this, completion] {
            // Removed from the waiters first, so that a later Push does not spend its connection
            // on a canceled accept.
            Forget(completion);
            // Recorded only if the cancellation took effect; a completion already settled by a
            // Push does not count as canceled.
            if (completion.TrySetCanceled()) {
                canceledAccepts.Push(true);
            }
        });
        return task;
    }

    [[nodiscard]] std::size_t Waiting() const {
        std::lock_guard lock(mutex_);
        return waiters_.size();
    }

    // One value per Accept call: whether it ran on a thread-pool thread.
    Sequence<bool> acceptCalls;
    Sequence<bool> canceledAccepts;

private:
    struct Waiter {
        plat::TaskCompletionSource<Stream> completion;
        std::shared_ptr<plat::CancellationRegistration> registration;
    };

    static void Deliver(const plat::TaskCompletionSource<Stream>& completion, Outcome outcome) {
        if (auto* stream = std::get_if<Stream>(&outcome)) {
            (void)completion.TrySetResult(std::move(*stream));
        } else {
            (void)completion.TrySetException(std::get<std::exception_ptr>(outcome));
        }
    }
    void Forget(const plat::TaskCompletionSource<Stream>& completion) {
        std::lock_guard lock(mutex_);
        // Copies of a completion source share one task, so comparing tasks identifies the waiter.
        std::erase_if(waiters_, [&](const Waiter& waiter) {
            return waiter.completion.GetTask() == completion.GetTask();
        });
    }

    mutable std::mutex mutex_;
    // This and waiters_ are never both non-empty: Push queues only when nobody waits, and Accept
    // waits only when nothing is queued.
    std::deque<Outcome> queued_;
    std::deque<Waiter> waiters_;
};

// Holds no connections itself, so several acceptors can draw on one queue. Dispose only counts;
// accepts still waiting end through a push or their token.
class QueueAcceptor final : public Brindlewave::Ipc::IIpcServerConnectionAcceptor {
public:
    explicit QueueAcceptor(std::shared_ptr<ConnectionQueue> queue) : queue_(std::move(queue)) {}
    plat::Task<std::shared_ptr<plat::net::IByteStream>> Accept(
        plat::CancellationToken ct) override {
        return queue_->Accept(std::move(ct));
    }
    void Dispose() override { ++disposed; }
    std::atomic<int> disposed{0};

private:
    std::shared_ptr<ConnectionQueue> queue_;
};

// A connector whose connections end up in a ConnectionQueue (the server's side of the pair).
class QueueConnector final : public Brindlewave::Ipc::IIpcStreamConnector {
public:
    explicit QueueConnector(std::shared_ptr<ConnectionQueue> queue, bool available = true)
        : queue_(std::move(queue)), available_(available) {}
    plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(plat::CancellationToken) override {
        // The refusal arrives as a failed task and is not thrown from Connect itself, so it
        // surfaces where the task is awaited.
        if (!available_) {
            return plat::FromException<std::shared_ptr<plat::net::IByteStream>>(
                plat::PlatformException(-2147014835, "The connection was refused."));
        }
        auto [server_end, client_end] = plat::net::CreateMemoryStreamPair();
        queue_->Push(server_end);
        return plat::FromResult(std::shared_ptr<plat::net::IByteStream>(client_end));
    }
    plat::Task<bool> WaitServerAvailable(plat::CancellationToken) override {
        return plat::FromResult(available_);
    }
    void Dispose() override { disposals.fetch_add(1); }

    // Static, hence shared by all connectors and carried over between tests in one process;
    // compare it with a value read beforehand, not with zero.
    static inline std::atomic<int> disposals{0};

private:
    std::shared_ptr<ConnectionQueue> queue_;
    bool available_;
};

// Messages as a JSON object of strings; anything else fails. "{}" holds nothing to deliver.
class JsonStringsSerialization final : public Brindlewave::Ipc::IIpcSerialization {
public:
    std::string Serialize(const plat::ValueSet& clear) override {
        // The ordered variant writes keys in the order the set yields them, not sorted by name.
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [key, value] : clear) {
            json[key] = value.AsString();
        }
        return json.dump();
    }
    std::optional<plat::ValueSet> Deserialize(const std::string& encrypted) override {
        // Malformed text makes the parser throw its own exception. Valid JSON such as [1] gets
        // past it and is refused below, and {"a":1} fails on converting the number to a string.
        const auto json = nlohmann::ordered_json::parse(encrypted);
        if (!json.is_object()) {
            throw plat::FormatException("not a JSON object");
        }
        if (json.empty()) {
            return std::nullopt;
        }
        plat::ValueSet set;
        for (const auto& [key, value] : json.items()) {
            set.Insert(key, value.get<std::string>());
        }
        return set;
    }
};

// A manual clock that tells the due time of every timer made on it, in order.
class SignallingClock final : public plat::IClock {
public:
    [[nodiscard]] plat::SteadyTime Now() const override { return inner_.Now(); }
    [[nodiscard]] plat::WallTime WallNow() const override { return inner_.WallNow(); }
    void Advance(plat::Duration step) { inner_.Advance(step); }
    Sequence<plat::Duration> timers;

protected:
    std::unique_ptr<plat::ITimer> DoCreateTimer(
        std::function<void()> callback, plat::Duration due, plat::Duration period,
        std::shared_ptr<plat::SyncContext> target) override {
        // The timer is created before its due time is announced, so a test that has awaited
        // timers.Next(i) can advance the clock at once and be sure that timer counts it.
        auto timer = inner_.CreateTimer(std::move(callback), due, period, std::move(target));
        timers.Push(due);
        return timer;
    }

private:
    plat::ManualClock inner_;
};

}  // namespace LinkdeckSession::Testing
