#pragma once

// Doubles for the background session's tests: a duplex pipe the test raises messages and
// disconnections on, and a task controller that records what it was asked.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/Background/ITaskController.h"
#include "plat/Exception.h"
#include "plat/Task.h"

namespace BackgroundWork::Testing {

class FakePipe final : public Brindlewave::Ipc::IIpcConnectableDuplexPipe {
public:
    void SetConnected(bool connected) {
        connected_ = connected;
        changed_.Raise(connected);
    }
    void Receive(const plat::ValueSet& message) {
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
            return plat::FromException<void>(
                std::make_exception_ptr(plat::InvalidOperationException("pipe closed")));
        }
        std::lock_guard lock(mutex_);
        sent_.push_back(std::move(message));
        return plat::CompletedTask();
    }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        co_await SendMessage(std::move(message));
        co_return plat::ValueSet{};
    }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return changed_; }
    bool IsConnected() const override { return connected_; }

private:
    mutable std::mutex mutex_;
    std::vector<plat::ValueSet> sent_;
    std::atomic<bool> connected_{true};
    std::atomic<bool> failSends_{false};
    MessageReceivedEvent received_;
    ConnectionStateChangedEvent changed_;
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
    plat::Task<bool> UnregisterTaskAndWait(std::string name, int) override {
        Record("unregister-and-wait " + name);
        return plat::FromResult(true);
    }
    plat::Task<bool> IsRegistered(std::string name) override { return Unexpected<bool>("is-registered " + name); }

protected:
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
        Record(call);
        return plat::FromException<T>(std::make_exception_ptr(plat::NotSupportedException(call)));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace BackgroundWork::Testing
