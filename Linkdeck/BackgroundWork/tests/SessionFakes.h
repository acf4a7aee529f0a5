#pragma once

// Doubles for the background session's tests: a duplex pipe the test raises messages and
// disconnections on, and a task controller that records what it was asked.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/Background/ITaskController.h"
#include "BackgroundWork/JsContainer/IJsController.h"
#include "Common/Ipc/IIpcServer.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "LinkdeckSession/JavascriptEngine/IJsEngineController.h"
#include "plat/TaskCompletionSource.h"
#include "plat/Exception.h"
#include "plat/Task.h"

namespace BackgroundWork::Testing {

// The order of what the doubles were asked, one line each; safe from any thread.
class Journal {
public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // adding.
    [[nodiscard]] std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Records "engine start <n objects>", "engine halt", "engine stop" when each call begins;
// HoldStart makes the next Start wait for ReleaseStart, FailStart makes it fail.
class FakeEngine final : public LinkdeckSession::JavascriptEngine::IJsEngineController {
public:
    explicit FakeEngine(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // The source stays in place after its release, so a later Start awaits a finished task and
    // goes straight on. Calling this again puts a new, unreleased source there.
    void HoldStart() { held_.emplace(); }
    // Needs an earlier HoldStart, which creates the source.
    void ReleaseStart() { held_->SetResult(); }
    void FailStart() { failStart_ = true; }

    plat::Task<void> Start(plat::jsengine::NativeObjectDictionary webObjects) override {
        // Written before the wait, so a held start already shows in the journal while its task is
        // unfinished.
        journal_->Add("engine start " + std::to_string(webObjects.size()));
        if (held_) {
            co_await held_->GetTask();
        }
        // Checked after the hold: with both switches set, the start fails once it is released. The
        // exception is thrown inside a coroutine, so it ends up in the returned task and appears
        // when that is awaited or read.
        if (failStart_) {
            throw plat::InvalidOperationException("script broke");
        }
    }
    plat::Task<void> Stop() override {
        journal_->Add("engine stop");
        return plat::CompletedTask();
    }
    plat::Task<void> Halt() override {
        journal_->Add("engine halt");
        return plat::CompletedTask();
    }

private:
    std::shared_ptr<Journal> journal_;
    std::optional<plat::TaskCompletionSource<void>> held_;
    bool failStart_ = false;
};

// The pipe's two ends are played by the test: Receive and SetConnected raise the events, and Sent
// shows what was sent. It starts out connected, without raising an event for that.
class FakePipe final : public Brindlewave::Ipc::IIpcConnectableDuplexPipe {
public:
    void SetConnected(bool connected) {
        // The flag changes before the event is raised, so a handler that asks IsConnected gets the
        // new state. The event is raised even when the state stays the same.
        connected_ = connected;
        changed_.Raise(connected);
    }
    void Receive(const plat::ValueSet& message) {
        // Handlers get a reply function that drops its argument and succeeds, so replies given
        // through it do not appear in Sent.
        received_.Raise(message, [](plat::ValueSet) { return plat::CompletedTask(); });
    }
    // Every later send fails.
    void FailSends() { failSends_ = true; }
    [[nodiscard]] std::vector<plat::ValueSet> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    plat::Task<void> SendMessage(plat::ValueSet message) override {
        if (failSends_) {
            // The error travels in the returned task, as with a real asynchronous send, and the
            // failed message is not recorded.
            return plat::FromException<void>(
                std::make_exception_ptr(plat::InvalidOperationException("pipe closed")));
        }
        std::lock_guard lock(mutex_);
        sent_.push_back(std::move(message));
        return plat::CompletedTask();
    }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        // Goes through SendMessage, so the message is recorded and a failing pipe fails this call
        // too. On success the result is an empty set.
        co_await SendMessage(std::move(message));
        co_return plat::ValueSet{};
    }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return changed_; }
    bool IsConnected() const override { return connected_; }

private:
    // Guards the list of sent messages; the two flags are atomic and are read without it.
    mutable std::mutex mutex_;
    std::vector<plat::ValueSet> sent_;
    std::atomic<bool> connected_{true};
    std::atomic<bool> failSends_{false};
    MessageReceivedEvent received_;
    ConnectionStateChangedEvent changed_;
};

// The session's collaborators, each writing to one journal: "provide", "js start <n>",
// "js event <keys>", "js halt", "js stop", "launch <group>", "launched true|false",
// "server start", "server stop".
class FakeWebObjectProvider final : public LinkdeckSession::IWebObjectProvider {
public:
    explicit FakeWebObjectProvider(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // Hands out two objects, so passing them on unchanged gives "js start 2" in the journal.
    plat::jsengine::NativeObjectDictionary Provide() override {
        journal_->Add("provide");
        plat::jsengine::NativeObjectDictionary objects;
        objects.Insert("first", {});
        objects.Insert("second", {});
        return objects;
    }

private:
    std::shared_ptr<Journal> journal_;
};

class FakeJsController final : public JsContainer::IJsController {
public:
    explicit FakeJsController(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void FailStart() { failStart_ = true; }

    plat::Task<void> Start(plat::jsengine::NativeObjectDictionary webObjects) override {
        journal_->Add("js start " + std::to_string(webObjects.size()));
        if (failStart_) {
            // This is not a coroutine, so the failure is wrapped in a task; a plain throw would
            // hit the caller before it had a task to await.
            return plat::FromException<void>(plat::InvalidOperationException("script broke"));
        }
        return plat::CompletedTask();
    }
    plat::Task<void> OnEvent(plat::ValueSet message) override {
        // A space goes before a key, so keys a and b give "js event a b" and an empty message
        // gives "js event". The values are left out.
        std::string keys;
        for (const auto& [key, value] : message) {
            keys += " " + key;
        }
        journal_->Add("js event" + keys);
        return plat::CompletedTask();
    }
    plat::Task<void> Halt() override {
        journal_->Add("js halt");
        return plat::CompletedTask();
    }
    plat::Task<void> Stop() override {
        journal_->Add("js stop");
        return plat::CompletedTask();
    }

private:
    std::shared_ptr<Journal> journal_;
    bool failStart_ = false;
};

class FakeLauncher final : public LinkdeckSession::DesktopProcess::IDesktopProcessLauncher {
public:
    explicit FakeLauncher(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // Runs inside LaunchAsync, as the companion connecting while the launch waits.
    std::function<void()> WhileLaunching;

    plat::Task<void> LaunchAsync(std::optional<std::string> groupId) override {
        journal_->Add("launch " + groupId.value_or("<none>"));
        // Runs after the launch line and before the task is returned, so whatever the callback
        // journals comes right after "launch". The check is needed because calling an empty
        // std::function throws.
        if (WhileLaunching) {
            WhileLaunching();
        }
        return plat::CompletedTask();
    }
    void OnLaunched(bool result) override { journal_->Add(result ? "launched true" : "launched false"); }

private:
    std::shared_ptr<Journal> journal_;
};

// OnStop runs inside Stop (a test moves its clock there).
class FakeIpcServer final : public Brindlewave::Ipc::IIpcServer {
public:
    explicit FakeIpcServer(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    std::function<void()> OnStop;

    void Receive(const plat::ValueSet& message) { received_.Raise(message); }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ErrorOccurredEvent& ErrorOccurred() override { return errors_; }
    plat::Task<void> Start() override {
        journal_->Add("server start");
        return plat::CompletedTask();
    }
    plat::Task<void> Stop() override {
        journal_->Add("server stop");
        // The callback comes after the "server stop" line and before Stop returns, so time moved
        // here counts as time spent stopping.
        if (OnStop) {
            OnStop();
        }
        return plat::CompletedTask();
    }

private:
    std::shared_ptr<Journal> journal_;
    MessageReceivedEvent received_;
    ErrorOccurredEvent errors_;
};

// Records "unregister <name>"; registrations are not expected.
class RecordingTaskController final : public Brindlewave::Background::ITaskController {
public:
    [[nodiscard]] std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    plat::Task<bool> RegisterTriggerTask(std::shared_ptr<plat::appmodel::IBackgroundTrigger>,
                                         std::string name) override {
        return Unexpected<bool>("register " + name);
    }
    plat::Task<void> UnregisterTask(std::string name) override {
        Record("unregister " + name);
        return plat::CompletedTask();
    }
    // Ignores the time limit and reports success at once. Its own wording in the list lets a test
    // tell it from a plain unregister.
    plat::Task<bool> UnregisterTaskAndWait(std::string name, int) override {
        Record("unregister-and-wait " + name);
        return plat::FromResult(true);
    }
    plat::Task<bool> IsRegistered(std::string name) override { return Unexpected<bool>("is-registered " + name); }

protected:
    // The registration overrides, public and protected, share the wording "register <name>", so
    // the list gives the name but not the kind of trigger.
    plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>> RegisterOutOfProcAppTriggerTask(
        std::string name, std::string) override {
        return Unexpected<std::shared_ptr<plat::appmodel::ApplicationTrigger>>("register " + name);
    }
    plat::Task<bool> RegisterOutOfProcSystemTriggerTask(plat::appmodel::SystemTriggerType, std::string name,
                                                        std::string) override {
        return Unexpected<bool>("register " + name);
    }
    plat::Task<bool> RegisterOutOfProcTriggerTask(std::shared_ptr<plat::appmodel::IBackgroundTrigger>,
                                                  std::string name, std::string) override {
        return Unexpected<bool>("register " + name);
    }

private:
    void Record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    template <typename T>
    plat::Task<T> Unexpected(std::string call) {
        // Recorded before failing, so the call shows up in Calls even if the code under test
        // swallows the exception. The text is copied here because the exception needs it as well.
        Record(call);
        return plat::FromException<T>(std::make_exception_ptr(plat::NotSupportedException(call)));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace BackgroundWork::Testing
