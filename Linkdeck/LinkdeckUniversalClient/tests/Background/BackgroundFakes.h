/*
 * Replaces the platform side of background work with objects whose answers a test sets through
 * public fields and setters. The task controller tracks registered names and can hand out a real
 * trigger bound to an in-memory platform, the stream pipe says whether the worker's server
 * answers, and the settings updater holds switches and raises their change event. The controller
 * owns a journal, and the pipe writes to one it receives by reference; passing it the controller's
 * puts the calls of both in a single order.
 */
#pragma once

// Fakes of what the background-worker control talks to: the platform's task registrations, the
// background-task pipe and the feature switches. Each records its calls in one journal, so a
// test reads the order of everything that happened.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommonUniversal/Background/ITaskController.h"
#include "Common/Ipc/IIpcStreamPipe.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "plat/Event.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"

namespace LinkdeckUniversalClient::Background::Testing {

// An upper bound in real time; a wait that succeeds ends as soon as its condition holds.
inline constexpr std::chrono::seconds kDeadline{20};

template <typename T>
T Await(const plat::Task<T>& task) {
    // The bounded wait turns a task that never finishes into an exception instead of a test run
    // that hangs.
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    return task.Get();
}

class Journal {
public:
    void Add(std::string entry) {
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        // Notified after the inner scope has released the mutex, so a woken waiter can take it at
        // once.
        added_.notify_all();
    }
    // Waits (up to the deadline) until `count` entries were added; false on time-out.
    [[nodiscard]] bool WaitForCount(std::size_t count) const {
        std::unique_lock lock(mutex_);
        // The predicate covers entries added before the wait began as well as spurious wake-ups.
        // Because it tests for at least `count`, waiting for 2 also succeeds when 3 entries are
        // already there.
        return added_.wait_for(lock, kDeadline, [&] { return entries_.size() >= count; });
    }
    // Returns a copy, so the caller can go through it without the lock while other threads keep
    // adding.
    [[nodiscard]] std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    [[nodiscard]] bool Has(const std::string& entry) const {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e == entry) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<std::string> entries_;
};

// What the app-close trigger answers when the controller fires it.
enum class TriggerAnswer { Allowed, CurrentlyRunning, UnknownError, NoTrigger };

// Registrations by name. The app-close trigger is a real trigger of an in-memory platform,
// so RequestAsync gives the platform's own answers.
class FakeTaskController final : public Brindlewave::Background::ITaskController {
public:
    // A started worker keeps running (holds a deferral) until the fake goes.
    FakeTaskController() {
        // The handler captures the shared Held block and not `this`, so an activation that arrives
        // after the fake is gone still has valid storage to write to.
        platform_->SetActivationHandler([held = held_](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
            std::lock_guard lock(held->mutex);
            held->deferrals.push_back(instance->GetDeferral());
        });
    }
    ~FakeTaskController() override {
        std::lock_guard lock(held_->mutex);
        for (const auto& deferral : held_->deferrals) {
            deferral->Complete();
        }
    }

    void SetRegistered(const std::string& name, bool registered) {
        std::lock_guard lock(mutex_);
        if (registered) {
            registered_.insert(name);
        } else {
            registered_.erase(name);
        }
    }
    // The first IsRegistered waits for `gate`.
    void HoldFirstLookUp(plat::TaskCompletionSource<void> gate) {
        std::lock_guard lock(mutex_);
        gate_ = std::move(gate);
    }

    // These switches have no lock, so set them before the code under test uses the fake from
    // another thread.
    TriggerAnswer answer = TriggerAnswer::Allowed;
    bool throwOnLookUp = false;
    bool waitEnds = true;
    Journal journal;

    plat::Task<bool> RegisterTriggerTask(std::shared_ptr<plat::appmodel::IBackgroundTrigger>,
                                         std::string name) override {
        journal.Add("RegisterTriggerTask(" + name + ")");
        co_return true;
    }
    plat::Task<void> UnregisterTask(std::string name) override {
        journal.Add("UnregisterTask(" + name + ")");
        SetRegistered(name, false);
        co_return;
    }
    plat::Task<bool> UnregisterTaskAndWait(std::string name, int timeoutSeconds) override {
        journal.Add("UnregisterTaskAndWait(" + name + "," + std::to_string(timeoutSeconds) + ")");
        // The name is removed whatever waitEnds says: with waitEnds false the caller is told that
        // the wait failed, yet a later look-up no longer finds the registration.
        SetRegistered(name, false);
        co_return waitEnds;
    }
    plat::Task<bool> IsRegistered(std::string name) override {
        std::optional<plat::TaskCompletionSource<void>> gate;
        bool registered = false;
        {
            std::lock_guard lock(mutex_);
            // Swapping takes the gate out under the lock and leaves gate_ empty, so one look-up
            // waits and later ones pass straight through.
            gate.swap(gate_);
            // Read before the wait, so the answer reflects the moment of the call: a name
            // registered while the look-up is held at the gate is still reported as false.
            registered = registered_.contains(name);
        }
        if (gate) {
            // Awaited outside the lock. Holding the mutex here would block SetRegistered for the
            // whole wait, and the coroutine might resume on a thread that does not own the mutex.
            co_await gate->GetTask();
        }
        // Written after the gate opens, so a held look-up appears in the journal behind whatever
        // happened during the wait.
        journal.Add("IsRegistered(" + name + ")");
        if (throwOnLookUp) {
            throw plat::InvalidOperationException("registrations unreadable");
        }
        co_return registered;
    }

protected:
    plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>> RegisterOutOfProcAppTriggerTask(
        std::string name, std::string entryPoint) override {
        journal.Add("RegisterAppTriggerTask(" + name + "," + entryPoint + ")");
        if (answer == TriggerAnswer::NoTrigger) {
            co_return nullptr;
        }
        auto trigger = std::make_shared<plat::appmodel::ApplicationTrigger>();
        if (answer == TriggerAnswer::UnknownError) {
            co_return trigger;  // bound to no registration
        }
        // This path binds the trigger to the in-memory platform but leaves registered_ alone, so
        // IsRegistered does not report the name unless the test has set it.
        plat::appmodel::BackgroundTaskBuilder builder(platform_);
        builder.Name(name);
        builder.TaskEntryPoint(entryPoint);
        builder.SetTrigger(trigger);
        (void)builder.Register();
        // Fires the trigger once in advance. The activation handler keeps the deferral, so that
        // worker is still running when the caller makes its own request. With Allowed this step is
        // skipped, and the caller's request is the first.
        if (answer == TriggerAnswer::CurrentlyRunning) {
            (void)co_await trigger->RequestAsync();
        }
        co_return trigger;
    }
    plat::Task<bool> RegisterOutOfProcSystemTriggerTask(plat::appmodel::SystemTriggerType type, std::string name,
                                                        std::string entryPoint) override {
        journal.Add("RegisterSystemTriggerTask(" + plat::appmodel::ToString(type) + "," + name + "," + entryPoint +
                    ")");
        // Unlike the other registering methods here, this one records the name, so a following
        // IsRegistered returns true.
        SetRegistered(name, true);
        co_return true;
    }
    plat::Task<bool> RegisterOutOfProcTriggerTask(std::shared_ptr<plat::appmodel::IBackgroundTrigger>,
                                                  std::string name, std::string entryPoint) override {
        journal.Add("RegisterOutOfProcTriggerTask(" + name + "," + entryPoint + ")");
        co_return true;
    }

private:
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform_ =
        plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    std::mutex mutex_;
    std::set<std::string> registered_;
    std::optional<plat::TaskCompletionSource<void>> gate_;
    // Has a mutex of its own because the activation handler uses it without access to the fake's
    // members.
    struct Held {
        std::mutex mutex;
        std::vector<std::shared_ptr<plat::appmodel::BackgroundTaskDeferral>> deferrals;
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

// The background-task pipe: whether the worker's server answers, and what was sent.
class FakeStreamPipe final : public Brindlewave::Ipc::IIpcStreamPipe {
public:
    // Keeps a reference, not a copy, so the journal must outlive the pipe.
    explicit FakeStreamPipe(Journal& journal) : journal_(journal) {}
    bool answers = true;

    plat::Task<void> SendMessage(plat::ValueSet message) override {
        journal_.Add("SendMessage(" + std::to_string(message.Size()) + ")");
        co_return;
    }
    plat::Task<bool> WaitAvailable() override {
        journal_.Add("WaitAvailable");
        co_return answers;
    }

private:
    Journal& journal_;
};

// Feature switches the test sets, and the change event.
class FakeSettingsUpdater final : public LinkdeckPwa::WebObjects::Config::ISettingsUpdater {
public:
    // Changes the switch without telling anyone. To play a feature being turned off, call Set with
    // false first and then Raise, so that a handler asking IsFeatureEnabled sees the new value.
    void Set(LinkdeckPwa::Feature feature, bool enabled) {
        std::lock_guard lock(mutex_);
        if (enabled) {
            enabled_.insert(feature);
        } else {
            enabled_.erase(feature);
        }
    }
    void Raise(LinkdeckPwa::Feature feature) {
        // The event carries Disabled whatever the stored switch says.
        changed_.Raise(feature, LinkdeckPwa::WebObjects::Config::FeatureState::Disabled);
    }

    bool IsFeatureEnabled(LinkdeckPwa::Feature feature) override {
        std::lock_guard lock(mutex_);
        return enabled_.contains(feature);
    }
    void EnableFeature(LinkdeckPwa::Feature, bool) override {}
    void SupportFeature(LinkdeckPwa::Feature, bool) override {}
    void NotifyShouldChangeFeatureState(LinkdeckPwa::Feature, bool) override {}
    void GetSettingsForTrayIcon() override {}
    plat::EventToken add_GetTrayIconSettings(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_GetTrayIconSettings(plat::EventToken) override {}
    // The handler is dropped and a default token returned, since this fake does not raise that
    // event; FeatureStateChanged is the one with real subscriptions.
    plat::EventToken add_ShouldChangeFeatureState(LinkdeckPwa::WebObjects::Config::ChangeFeaturelDelegate) override {
        return {};
    }
    void remove_ShouldChangeFeatureState(plat::EventToken) override {}
    plat::EventToken add_FeatureStateChanged(LinkdeckPwa::WebObjects::Config::FeatureStateDelegate handler) override {
        return changed_.Add(std::move(handler));
    }
    void remove_FeatureStateChanged(plat::EventToken token) override { changed_.Remove(token); }

private:
    std::mutex mutex_;
    std::set<LinkdeckPwa::Feature> enabled_;
    plat::Event<LinkdeckPwa::Feature, LinkdeckPwa::WebObjects::Config::FeatureState> changed_;
};

}  // namespace LinkdeckUniversalClient::Background::Testing
