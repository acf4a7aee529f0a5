#pragma once

// What the phone-call and pre-install task tests share: a task instance the test drives, a
// hands-free double and a desktop-launcher double in the process's container, the Bluetooth
// thread, a simulated phone line and a recording log.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/devices/InMemoryDeviceStore.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace BackgroundWork::Tasks::Testing {

inline constexpr auto kDeadline = std::chrono::seconds(30);

// One activation: its trigger details, its deferrals and its cancellation.
class FakeTaskInstance final : public plat::appmodel::IBackgroundTaskInstance {
public:
    explicit FakeTaskInstance(std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details)
        : details_(std::move(details)) {}

    plat::Guid InstanceId() const override { return id_; }
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> Task() const override { return nullptr; }
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> TriggerDetails() const override {
        return details_;
    }
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> GetDeferral() override {
        ++taken_;
        return std::make_shared<plat::appmodel::BackgroundTaskDeferral>([this] {
            ++completed_;
            (void)done_.TrySetResult();
        });
    }
    CanceledEvent& Canceled() override { return canceled_; }

    [[nodiscard]] int Taken() const { return taken_; }
    [[nodiscard]] int Completed() const { return completed_; }
    // Waits for the first deferral's completion.
    [[nodiscard]] bool WaitCompleted() const { return done_.GetTask().WaitFor(kDeadline); }

private:
    plat::Guid id_ = plat::Guid::NewGuid();
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details_;
    std::atomic<int> taken_{0};
    std::atomic<int> completed_{0};
    plat::TaskCompletionSource<void> done_;
    CanceledEvent canceled_;
};

// Hands-free calling as the phone task sees it: records each call ("incoming <id>",
// "dismissed <number>,<name>", "lookup <request>,<number>"), whether it came on the Bluetooth
// thread and whether the activation was still open then.
class ConsumerDouble final : public DadAV::IPhoneTriggerConsumer {
public:
    std::shared_ptr<Brindlewave::Threading::IDispatcher> bluetooth;

    // The activation whose openness each later call records; a step of the one before may
    // still be calling on the Bluetooth thread.
    void Track(std::shared_ptr<FakeTaskInstance> next) {
        std::lock_guard lock(mutex_);
        instance_ = std::move(next);
    }

    DadAV::CallerInfoReceivedDelegate& CallerInfoReceived() override { return callerInfo_; }
    void OnNewCall(const std::vector<std::string>& args) override { Record("lookup", args); }
    void OnDismissedWithMessageCall(const std::vector<std::string>& args) override { Record("dismissed", args); }
    void OnIncomingCall(const std::string& callId) override { Record("incoming", {callId}); }
    void OnPhoneCallActivated() override { Record("activated", {}); }

    struct Call {
        std::string text;
        bool onBluetoothThread;
        bool activationOpen;
    };
    [[nodiscard]] std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    [[nodiscard]] bool WaitFirstCall() const { return first_.GetTask().WaitFor(kDeadline); }

private:
    void Record(const std::string& kind, const std::vector<std::string>& args) {
        std::string text = kind;
        for (std::size_t i = 0; i < args.size(); ++i) {
            text += (i == 0 ? " " : ",") + args[i];
        }
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({text, bluetooth && bluetooth->HasThreadAccess(),
                              instance_ && instance_->Completed() == 0});
        }
        (void)first_.TrySetResult();
    }

    mutable std::mutex mutex_;
    std::shared_ptr<FakeTaskInstance> instance_;
    std::vector<Call> calls_;
    plat::TaskCompletionSource<void> first_;
    DadAV::CallerInfoReceivedDelegate callerInfo_;
};

class LauncherDouble final : public LinkdeckSession::DesktopProcess::IDesktopProcessLauncher {
public:
    bool fail = false;

    plat::Task<void> LaunchAsync(std::optional<std::string> groupId) override {
        {
            std::lock_guard lock(mutex_);
            launches_.push_back(groupId.value_or("<none>"));
        }
        if (fail) {
            throw plat::InvalidOperationException("The companion cannot start.");
        }
        co_return;
    }
    void OnLaunched(bool) override {}

    [[nodiscard]] std::vector<std::string> Launches() const {
        std::lock_guard lock(mutex_);
        return launches_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> launches_;
};

// The process's container with the two doubles; gone with the fixture.
class DoublesInstaller final : public plat::ioc::IInstaller {
public:
    DoublesInstaller(std::shared_ptr<ConsumerDouble> consumer, std::shared_ptr<LauncherDouble> launcher)
        : consumer_(std::move(consumer)), launcher_(std::move(launcher)) {}
    void Install(plat::ioc::Container& container) override {
        container.Register(
            plat::ioc::Component<ConsumerDouble>().For<DadAV::IPhoneTriggerConsumer>().UsingFactory(
                [consumer = consumer_](plat::ioc::Resolver&) { return consumer; }),
            plat::ioc::Component<LauncherDouble>()
                .For<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>()
                .UsingFactory([launcher = launcher_](plat::ioc::Resolver&) { return launcher; }));
    }

private:
    std::shared_ptr<ConsumerDouble> consumer_;
    std::shared_ptr<LauncherDouble> launcher_;
};

class TaskFixture : public ::testing::Test {
protected:
    TaskFixture() {
        consumer->bluetooth = bluetooth;
        Brindlewave::DI::ClassContainer::Register({std::make_shared<DoublesInstaller>(consumer, launcher)});
    }
    ~TaskFixture() override {
        // Lookups still queued on the Bluetooth thread resolve the container: they go first.
        (void)bluetooth->QuitSafely().WaitFor(kDeadline);
        Brindlewave::DI::ClassContainer::Unregister();
        lineLoop->Close();  // its queued notices hold the phone line
    }

    // A call ringing on the simulated phone, so the call manager shows an incoming call.
    std::string Ring() { return lines->Ring("+15550100", "Ann"); }
    [[nodiscard]] bool Logged(const std::string& text) const {
        for (const auto& line : log->Texts()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // No public line holds `secret`.
    [[nodiscard]] bool KeptPrivate(const std::string& secret) const {
        for (const auto& line : log->Lines()) {
            if (line.line.find(secret) != std::string::npos) {
                return false;
            }
        }
        return true;
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> bluetooth =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bluetoothScope{bluetooth};
    std::shared_ptr<ConsumerDouble> consumer = std::make_shared<ConsumerDouble>();
    std::shared_ptr<LauncherDouble> launcher = std::make_shared<LauncherDouble>();
    std::shared_ptr<plat::ManualLoop> lineLoop = plat::ManualLoop::Create();
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> lines =
        plat::phoneline::sim::SimPhoneLinePlatform::Create(
            {lineLoop, plat::devices::InMemoryDeviceStore::Create(lineLoop), nullptr});
    plat::phoneline::ScopedPhoneLinePlatform linesScope{lines};
};

}  // namespace BackgroundWork::Tasks::Testing
