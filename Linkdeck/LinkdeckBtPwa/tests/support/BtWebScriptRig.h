#pragma once

// The Bluetooth web objects as the page's script meets them: one script engine on its own
// loop, which is also the main dispatcher, with the library's classes declared, the objects
// under test as globals under their dictionary names, and a `report(text)` function whose
// calls the test reads back in order. The Bluetooth thread is a dedicated dispatcher of the
// rig's own, installed for the rig's life.
//
// Waits end on the reports with a generous deadline. A test whose objects' platform answers
// arrive on a loop it drains itself hands the rig a `pump` that drains it; the rig runs it
// between looks at the reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"

namespace LinkdeckBtPwa::Testing {

class BtWebScriptRig {
public:
    // Drains what the test drives by hand; answers whether it ran anything.
    using Pump = std::function<bool()>;
    static constexpr std::chrono::seconds kDeadline{30};

    explicit BtWebScriptRig(Pump pump = {}) : pump_(std::move(pump)) {
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
            runtime_ = std::make_unique<plat::jsengine::JavaScriptRuntime>();
            engine_ = runtime_->CreateEngine();
            // The library also declares the hands-free engine's call types.
            engine_->InitializeWindowsRuntimeNamespace("LinkdeckBtPwa");
            engine_->InitializeWindowsRuntimeNamespace("DadAV");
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
        Close();
        const auto quit = bluetooth_->QuitSafely();
        EXPECT_TRUE(Pump_([&] { return quit.IsCompleted(); }));
    }
    BtWebScriptRig(const BtWebScriptRig&) = delete;
    BtWebScriptRig& operator=(const BtWebScriptRig&) = delete;

    // Makes `object` the script's global `name`, as the dictionary hands it over.
    void AddObject(const std::string& name, const plat::jsengine::NativeObject& object) {
        LinkdeckPwa::Testing::RunOn(*script_, [this, name, object] {
            engine_->SetGlobalVariable(name, engine_->CreateWindowsRuntimeObject(object));
        });
    }
    // As AddObject, and `object` is disposed once the engine is released.
    template <typename T>
    void Expose(const std::string& name, std::shared_ptr<T> object) {
        disposers_.emplace_back([object] { object->Dispose(); });
        AddObject(name, plat::jsengine::NativeObject::Of(std::move(object)));
    }
    // Releases the engine, then disposes what Expose handed over. The rig's end does it; a test
    // whose platform goes before the rig does it first. Nothing may run script afterwards.
    void Close() {
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            engine_.reset();
            runtime_.reset();
        });
        for (const auto& dispose : std::exchange(disposers_, {})) {
            dispose();
        }
    }
    // Makes `value` the script's string `name`.
    void Text(const std::string& name, const std::string& value) {
        (void)Eval("var " + name + " = " + Quoted(value) + ";");
    }

    // Runs `code` on the engine's thread; its value as text.
    std::string Eval(const std::string& code) {
        return LinkdeckPwa::Testing::RunOn(*script_, [this, code] {
            return engine_->Execute({"[rig code]", code}).ToString();
        });
    }

    [[nodiscard]] std::vector<std::string> Reports() const {
        const std::lock_guard lock(mutex_);
        return reports_;
    }
    [[nodiscard]] bool HasReported(const std::string& text) const {
        const std::lock_guard lock(mutex_);
        return std::find(reports_.begin(), reports_.end(), text) != reports_.end();
    }
    // Reports made off the engine's thread (there should be none).
    [[nodiscard]] std::size_t OffThreadReports() const {
        const std::lock_guard lock(mutex_);
        return offThread_;
    }
    void ClearReports() {
        const std::lock_guard lock(mutex_);
        reports_.clear();
    }

    // Waits until `text` has been reported; false after the deadline.
    bool WaitForReport(const std::string& text) {
        return Pump_([&] { return HasReported(text); });
    }
    // Waits until `count` reports have been made; false after the deadline.
    [[nodiscard]] bool WaitForReports(std::size_t count) {
        return WaitUntil(
            [count](const std::vector<std::string>& reports) { return reports.size() >= count; });
    }
    template <typename Predicate>
    bool WaitUntil(Predicate done) {
        return Pump_([&] {
            const std::lock_guard lock(mutex_);
            return done(reports_);
        });
    }

    // Returns once the Bluetooth thread, then the loops in `others`, then the script's loop have
    // run what was queued, twice over for work that one of them handed to another. Only a no-op
    // goes through the Bluetooth dispatcher, so a long asynchronous item (a pairing) stays
    // suspended; the test's pump runs while it waits.
    void Settle(std::initializer_list<std::reference_wrapper<plat::EventLoop>> others = {}) {
        for (int round = 0; round < 2; ++round) {
            const auto flushed = bluetooth_->InvokeAsync([] {});
            EXPECT_TRUE(Pump_([&] { return flushed.IsCompleted(); }));
            for (plat::EventLoop& loop : others) {
                LinkdeckPwa::Testing::Flush(loop);
            }
            LinkdeckPwa::Testing::Flush(*script_);
        }
    }

    [[nodiscard]] const std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher>& Bluetooth() const noexcept {
        return bluetooth_;
    }
    [[nodiscard]] plat::EventLoop& Script() noexcept { return *script_; }

private:
    static std::string Quoted(const std::string& value) {
        std::string quoted = "'";
        for (const char c : value) {
            if (c == '\'' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return quoted + "'";
    }
    void Record(std::string text) {
        {
            const std::lock_guard lock(mutex_);
            offThread_ += script_->HasThreadAccess() ? 0 : 1;
            reports_.push_back(std::move(text));
        }
        changed_.notify_all();
    }

    // Runs the test's pump until `done` holds; between rounds that ran nothing it waits for
    // a report, briefly, since answers that come through other threads notify nobody.
    template <typename Done>
    bool Pump_(Done done) {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (!done()) {
            if (pump_ && pump_()) {
                continue;
            }
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }

    Pump pump_;
    // Before the main dispatcher: the Bluetooth thread's first dispatcher is taken from the
    // main one, and the scope puts that back at the end.
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> bluetooth_ =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtWebScriptRig", true);
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBluetooth_{bluetooth_};
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    LinkdeckPwa::Testing::ScopedMainDispatcher main_{*script_};
    std::unique_ptr<plat::jsengine::JavaScriptRuntime> runtime_;
    std::shared_ptr<plat::jsengine::JavaScriptEngine> engine_;
    std::vector<std::function<void()>> disposers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
    std::size_t offThread_ = 0;
};

}  // namespace LinkdeckBtPwa::Testing
