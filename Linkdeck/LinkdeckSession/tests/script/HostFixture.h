#pragma once

// The background script host on an engine loop of its own, with time on a manual clock, the
// real polyfills, and a test web object, "reporter", through which fixture scripts report.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/Event.h>
#include <plat/appmodel/AppDataPaths.h>
#include <plat/jsengine/NativeObjectDictionary.h>
#include <plat/security/InMemoryDataProtection.h>

#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckSession/JavascriptEngine/JsEngineManager.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/PolyfillFactory.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "Support/RecordingHttpServer.h"
#include "Support/TempFolder.h"

namespace LinkdeckSession::JavascriptEngine::Testing {

inline constexpr auto kDeadline = std::chrono::seconds(20);

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the task did not complete");
    }
    if constexpr (std::is_void_v<T>) {
        task.Get();
    } else {
        return task.Get();
    }
}

// What fixture scripts report to; `Ping` is an event script can listen to.
class Reporter {
public:
    void Report(std::string text) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(std::move(text));
        }
        changed_.notify_all();
    }
    // Waits until `text` has been reported.
    [[nodiscard]] bool WaitFor(const std::string& text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] {
            return std::find(reports_.begin(), reports_.end(), text) != reports_.end();
        });
    }
    [[nodiscard]] bool Has(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return std::find(reports_.begin(), reports_.end(), text) != reports_.end();
    }

    plat::Event<std::string> Ping;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
};

// Declares the web objects' classes and the reporter, once per process.
void RegisterHostFixtureClasses();

// Hands the host a fixed script (none: the load fails) and counts the loads.
class FixedScriptLoader final : public IJsEngineScriptLoader {
public:
    [[nodiscard]] CachePolicyOptions CachePolicy() const override {
        return CachePolicyOptions::PreferNew;
    }
    void SetCachePolicy(CachePolicyOptions) override {}
    plat::Task<std::optional<std::string>> Load() override {
        std::lock_guard lock(mutex_);
        ++loads_;
        return plat::FromResult(script_);
    }
    void SetScript(std::optional<std::string> script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }
    [[nodiscard]] int Loads() const {
        std::lock_guard lock(mutex_);
        return loads_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> script_;
    int loads_ = 0;
};

class HostFixture : public ::testing::Test {
protected:
    HostFixture();
    ~HostFixture() override;

    // A host over the fixture's polyfill sources and clock, with `loader`.
    [[nodiscard]] std::shared_ptr<JsEngineManager> MakeHost(
        std::shared_ptr<IJsEngineScriptLoader> loader);
    // Starts the host on the engine loop with the dictionary of the fixture.
    [[nodiscard]] plat::Task<void> StartOnLoop();
    void Start(const std::optional<std::string>& script);
    [[nodiscard]] plat::jsengine::NativeObjectDictionary Dictionary() const;
    // Runs `code` in the current engine and gives its text form.
    std::string Eval(const std::string& code);
    [[nodiscard]] bool Logged(const std::string& text) const;
    [[nodiscard]] bool LoggedContaining(const std::string& part) const;
    // Lets everything already posted to the engine loop run.
    void Settle();

    LinkdeckPwa::Testing::TempFolder folder_;
    plat::appmodel::ScopedAppDataRoot root_{folder_.Path()};
    plat::security::ScopedDefaultDataProtection protection_{
        std::make_shared<plat::security::InMemoryDataProtection>()};
    Brindlewave::Testing::ScopedRecordingLogger logger_;
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("engine");
    LinkdeckPwa::Testing::ScopedMainDispatcher main_{*loop_};
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    std::shared_ptr<Reporter> reporter_ = std::make_shared<Reporter>();
    std::shared_ptr<FixedScriptLoader> loader_ = std::make_shared<FixedScriptLoader>();
    std::shared_ptr<LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson> storage_ =
        std::make_shared<LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson>();
    std::shared_ptr<LinkdeckPwa::WebObjects::LocalCache::LocalCache> containerCache_ =
        std::make_shared<LinkdeckPwa::WebObjects::LocalCache::LocalCache>();
    std::shared_ptr<LinkdeckPwa::Testing::PlainClients> clients_ =
        std::make_shared<LinkdeckPwa::Testing::PlainClients>();
    std::string url_ = "https://app.example.com/";
    std::shared_ptr<JsEngineManager> host_;
};

}  // namespace LinkdeckSession::JavascriptEngine::Testing
