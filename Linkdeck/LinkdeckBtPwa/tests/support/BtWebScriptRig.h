#pragma once

// The Bluetooth web objects as the web application reaches them, over the simulated phone: a
// script engine on its own event loop, which is also the main dispatcher; the Bluetooth work on
// a dedicated dispatcher; the simulator's events on a loop of their own and its time on a
// manual clock; the session's pairing rows in the class container. The objects under test are
// globals under their dictionary names, and script reports its steps by calling
// `report(text)`.
//
// Time passes only through PassTimeUntil, in small steps taken after every thread has caught
// up, so timers fire in the order the code under test set them.

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/Converter.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "BluetoothPairing/BtPairingManager.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Os/WindowsVersion.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "PairingInstaller.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/registry/InMemoryRegistry.h"
#include "support/SimulatedPhone.h"

namespace LinkdeckBtPwa::Testing {

class BtWebScriptRig {
public:
    static constexpr const char* kPhoneName = SimulatedPhone::kClassicName;
    static constexpr std::chrono::seconds kDeadline{30};

    BtWebScriptRig() {
        Brindlewave::Bluetooth::Pairing::Testing::PairingRows rows;
        rows.registry = registry;
        rows.customActivator = true;
        Brindlewave::DI::ClassContainer::Register(
            {std::make_shared<Brindlewave::Bluetooth::Pairing::Testing::PairingInstaller>(rows)});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        // Each search pass would otherwise start the next at once, and the simulator would never
        // be idle for time to pass.
        factory->Resolve<Brindlewave::Bluetooth::Pairing::BtPairingConfig>()->SetWatcherAutoContinue(false);

        LinkdeckPwa::Testing::RunOn(*script, [this] {
            RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
            runtime_ = std::make_unique<plat::jsengine::JavaScriptRuntime>();
            engine_ = runtime_->CreateEngine();
            engine_->InitializeWindowsRuntimeNamespace("LinkdeckBtPwa");
            engine_->SetGlobalVariable(
                "report", engine_->CreateFunction([this](plat::jsengine::JavaScriptEngine& e, bool,
                                                         const plat::jsengine::JavaScriptValue&,
                                                         std::span<const plat::jsengine::JavaScriptValue> args) {
                    Record(args.empty() ? "" : args[0].ToString());
                    return e.UndefinedValue();
                }));
        });
    }

    ~BtWebScriptRig() {
        LinkdeckPwa::Testing::RunOn(*script, [this] {
            engine_.reset();
            runtime_.reset();
        });
        for (const auto& dispose : disposers_) {
            dispose();
        }
        disposers_.clear();
        Settle();
        factory.reset();
        Brindlewave::DI::ClassContainer::Unregister();
        (void)bt->QuitSafely().WaitFor(kDeadline);
        (void)events->ShutdownGracefully().WaitFor(kDeadline);
        (void)script->ShutdownGracefully().WaitFor(kDeadline);
    }

    BtWebScriptRig(const BtWebScriptRig&) = delete;
    BtWebScriptRig& operator=(const BtWebScriptRig&) = delete;

    // Makes `object` the script global `name`; the rig disposes it at the end.
    template <typename T>
    void Expose(const std::string& name, std::shared_ptr<T> object) {
        disposers_.emplace_back([object] { object->Dispose(); });
        LinkdeckPwa::Testing::RunOn(*script, [this, name, object] {
            engine_->SetGlobalVariable(
                name, engine_->CreateWindowsRuntimeObject(plat::jsengine::NativeObject::Of(object)));
        });
    }

    // Runs `code` on the script's thread.
    void Run(const std::string& code) {
        LinkdeckPwa::Testing::RunOn(*script, [this, code] { (void)engine_->Execute({"[rig]", code}); });
    }

    [[nodiscard]] std::vector<std::string> Reports() const {
        const std::lock_guard lock(mutex_);
        return reports_;
    }
    // Waits until script has reported `text`.
    [[nodiscard]] bool WaitForReport(const std::string& text) {
        std::unique_lock lock(mutex_);
        return reported_.wait_for(lock, kDeadline, [&] { return ReportedLocked(text); });
    }
    // Lets simulated time pass, 10 ms a step, until script has reported `text` or `limit` has
    // passed. Every step waits first for the threads to catch up.
    [[nodiscard]] bool PassTimeUntilReport(const std::string& text, plat::Duration limit) {
        plat::Duration passed{};
        for (;;) {
            Settle();
            {
                const std::lock_guard lock(mutex_);
                if (ReportedLocked(text)) {
                    return true;
                }
            }
            if (passed >= limit) {
                return false;
            }
            clock->Advance(std::chrono::milliseconds(10));
            passed += std::chrono::milliseconds(10);
        }
    }

    // Returns once the Bluetooth dispatcher and both loops have run what was queued, twice over
    // for work that one of them handed to another. (The simulator's own idleness would also
    // wait for its timers, which only passing time ends.)
    void Settle() {
        for (int round = 0; round < 2; ++round) {
            // A no-op through the dispatcher: long asynchronous items (a pairing) stay suspended.
            (void)bt->InvokeAsync([] {}).WaitFor(kDeadline);
            LinkdeckPwa::Testing::Flush(*events);
            LinkdeckPwa::Testing::Flush(*script);
        }
    }

    [[nodiscard]] std::string ClassicId() const {
        return phone->DeviceId(plat::bluetooth::BluetoothTransport::Classic);
    }
    [[nodiscard]] std::string LeId() const {
        return phone->DeviceId(plat::bluetooth::BluetoothTransport::LowEnergy);
    }

    // Before the main dispatcher: the Bluetooth thread's first dispatcher is taken from the main
    // one, and the scope puts that back at the end.
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> bt =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBt{bt};
    std::unique_ptr<plat::EventLoop> script = plat::EventLoop::Start("script");
    LinkdeckPwa::Testing::ScopedMainDispatcher onMain{*script};
    std::unique_ptr<plat::EventLoop> events = plat::EventLoop::Start("SimEvents");
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock onClock{clock};
    Brindlewave::Os::ScopedWindowsVersion version{
        Brindlewave::Bluetooth::Pairing::Testing::PackedWindowsBuild(22621)};
    std::shared_ptr<plat::registry::InMemoryRegistry> registry =
        std::make_shared<plat::registry::InMemoryRegistry>();
    SimulatedPhone simulated{clock, events->Context(), registry};
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim = simulated.sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone = simulated.phone;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();

private:
    void Record(std::string text) {
        {
            const std::lock_guard lock(mutex_);
            reports_.push_back(std::move(text));
        }
        reported_.notify_all();
    }
    [[nodiscard]] bool ReportedLocked(const std::string& text) const {
        return std::find(reports_.begin(), reports_.end(), text) != reports_.end();
    }

    mutable std::mutex mutex_;
    std::condition_variable reported_;
    std::vector<std::string> reports_;
    std::vector<std::function<void()>> disposers_;
    std::unique_ptr<plat::jsengine::JavaScriptRuntime> runtime_;
    std::shared_ptr<plat::jsengine::JavaScriptEngine> engine_;
};

}  // namespace LinkdeckBtPwa::Testing
