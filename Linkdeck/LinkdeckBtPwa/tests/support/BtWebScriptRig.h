#pragma once

// The Bluetooth web objects as script reaches them: one engine on a loop that is also the main
// dispatcher, the objects under test as globals under their dictionary names, a recorded
// `report(text)`, and the Bluetooth thread a dedicated dispatcher of the rig's own.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "Support/Loops.h"
#include "Support/ScriptEngineFixture.h"

namespace LinkdeckBtPwa::Testing {

// Makes the Bluetooth thread a dispatcher of the scope's own, and quits it at the end.
class ScopedBtThread {
public:
    ScopedBtThread()
        : previous_(Brindlewave::Bluetooth::Threading::BtThreading::SetDispatcher(dispatcher_)) {}
    ~ScopedBtThread() {
        dispatcher_->QuitSafely().Wait();
        Brindlewave::Bluetooth::Threading::BtThreading::SetDispatcher(previous_);
    }
    ScopedBtThread(const ScopedBtThread&) = delete;
    ScopedBtThread& operator=(const ScopedBtThread&) = delete;

private:
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> dispatcher_ =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BluetoothThread", true);
    std::shared_ptr<Brindlewave::Threading::IDispatcher> previous_;
};

class BtWebScriptRig : public LinkdeckPwa::Testing::ScriptEngineFixture {
protected:
    BtWebScriptRig() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckBtPwa") {
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            engine_->SetGlobalVariable(
                "report", engine_->CreateFunction([this](plat::jsengine::JavaScriptEngine& e, bool,
                                                         const plat::jsengine::JavaScriptValue&,
                                                         std::span<const plat::jsengine::JavaScriptValue> args) {
                    Report(args.empty() ? "" : args[0].ToString());
                    return e.UndefinedValue();
                }));
        });
    }

    // Puts `object` into script under `name`, as the web-object dictionary does.
    template <typename T>
    void Global(const std::string& name, std::shared_ptr<T> object) {
        LinkdeckPwa::Testing::RunOn(*script_, [this, name, object] {
            engine_->SetGlobalVariable(
                name, engine_->CreateWindowsRuntimeObject(plat::jsengine::NativeObject::Of(object)));
        });
    }
    void Text(const std::string& name, const std::string& value) {
        (void)Eval("var " + name + " = " + Quoted(value) + ";");
    }
    // Makes `T` on the script's thread, where the web-object factory makes it.
    template <typename F>
    auto MakeOnScript(F make) {
        return LinkdeckPwa::Testing::RunOn(*script_, make);
    }

    // What script reported so far, and a wait for the `count`th report.
    [[nodiscard]] std::vector<std::string> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    [[nodiscard]] bool WaitForReports(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reports_.size() >= count; });
    }

    ScopedBtThread btThread;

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
    void Report(std::string text) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(std::move(text));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
};

}  // namespace LinkdeckBtPwa::Testing
