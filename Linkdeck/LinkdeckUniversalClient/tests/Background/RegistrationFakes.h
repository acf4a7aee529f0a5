/*
 * Lets tests compare the exact list of registration calls without a platform behind them. A
 * registering or removing call appends one line of text and then updates the set of registered
 * names, from which IsRegistered answers, so its effect is visible to later questions. Tests can
 * also put names into that set beforehand without leaving a line. The feature switches come from a
 * fixed set and never change or raise an event, so the code under test sees the same answer
 * throughout.
 */
#pragma once

// A task controller that records what was asked of it, and feature switches set by the test.

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "CommonUniversal/Background/ITaskController.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "plat/appmodel/NotificationTriggers.h"
#include "plat/phoneline/PhoneTrigger.h"

namespace LinkdeckUniversalClient::Background::Testing {

// Each call as one line: "register <name> <trigger>", "register-out <name> <trigger> <entry>",
// "unregister <name>", "is-registered <name>". A trigger reads "system <type> repeating",
// "phone <type> repeating", "push", "toast" or "application" (one-shot ones say "once").
class RecordingTaskController final : public Brindlewave::Background::ITaskController {
public:
    // Succeeds whatever happened before: a second registration of the same name leaves another
    // line but one entry in the set, and the answer is true both times.
    [[nodiscard]] plat::Task<bool> RegisterTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name) override {
        Record("register " + name + " " + Describe(*trigger));
        Add(name);
        co_return true;
    }
    [[nodiscard]] plat::Task<void> UnregisterTask(std::string name) override {
        Record("unregister " + name);
        Remove(name);
        co_return;
    }
    // Ignores the time limit and reports an ended task at once; the separate verb tells it from a
    // plain removal.
    [[nodiscard]] plat::Task<bool> UnregisterTaskAndWait(std::string name, int) override {
        Record("unregister-and-wait " + name);
        Remove(name);
        co_return true;
    }
    [[nodiscard]] plat::Task<bool> IsRegistered(std::string name) override {
        Record("is-registered " + name);
        // Taken after Record, which locks the same mutex: std::mutex is not recursive, so it must
        // not be held across that call.
        std::lock_guard lock(mutex_);
        co_return registered_.contains(name);
    }

    // Public so that a test can mark a task as registered in advance; it writes no line.
    void Add(const std::string& name) {
        std::lock_guard lock(mutex_);
        registered_.insert(name);
    }
    // Returns a copy made under the lock, so the caller can read it while further calls are
    // recorded.
    [[nodiscard]] std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

protected:
    // The returned trigger is new and not tied to the name.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>>
    RegisterOutOfProcAppTriggerTask(std::string name, std::string entryPoint) override {
        Record("register-out " + name + " application " + entryPoint);
        Add(name);
        co_return std::make_shared<plat::appmodel::ApplicationTrigger>();
    }
    [[nodiscard]] plat::Task<bool> RegisterOutOfProcSystemTriggerTask(
        plat::appmodel::SystemTriggerType type, std::string name, std::string entryPoint) override {
        // The type is written as its number and without a word for repetition, as no such flag is
        // passed in: type 7 for StartupWorker gives "register-out StartupWorker system 7" followed
        // by the entry point.
        Record(fmt::format("register-out {0} system {1} {2}", name, static_cast<int>(type),
                           entryPoint));
        Add(name);
        co_return true;
    }
    [[nodiscard]] plat::Task<bool> RegisterOutOfProcTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name,
        std::string entryPoint) override {
        Record("register-out " + name + " " + Describe(*trigger) + " " + entryPoint);
        Add(name);
        co_return true;
    }

private:
    static std::string Repeats(bool oneShot) { return oneShot ? "once" : "repeating"; }
    static std::string Describe(const plat::appmodel::IBackgroundTrigger& trigger) {
        if (const auto* system = dynamic_cast<const plat::appmodel::SystemTrigger*>(&trigger)) {
            return fmt::format("system {0} {1}", static_cast<int>(system->TriggerType()),
                               Repeats(system->OneShot()));
        }
        if (const auto* phone = dynamic_cast<const plat::phoneline::PhoneTrigger*>(&trigger)) {
            return fmt::format("phone {0} {1}", static_cast<int>(phone->TriggerType()),
                               Repeats(phone->OneShot()));
        }
        if (dynamic_cast<const plat::appmodel::PushNotificationTrigger*>(&trigger)) {
            return "push";
        }
        if (dynamic_cast<const plat::appmodel::ToastNotificationActionTrigger*>(&trigger)) {
            return "toast";
        }
        // Reached by an ApplicationTrigger but also by any type not tested above, so a new trigger
        // type needs its own branch to be told apart.
        return "application";
    }
    void Record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    void Remove(const std::string& name) {
        std::lock_guard lock(mutex_);
        registered_.erase(name);
    }

    // Mutable so that the const Calls can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::set<std::string> registered_;
};

// The features in `enabled` are on, every other one off.
class FixedFeatures final : public LinkdeckPwa::WebObjects::Config::ISettingsUpdater {
public:
    explicit FixedFeatures(std::set<LinkdeckPwa::Feature> enabled) : enabled_(std::move(enabled)) {}

    [[nodiscard]] bool IsFeatureEnabled(LinkdeckPwa::Feature feature) override {
        return enabled_.contains(feature);
    }
    void EnableFeature(LinkdeckPwa::Feature, bool) override {}
    void SupportFeature(LinkdeckPwa::Feature, bool) override {}
    void NotifyShouldChangeFeatureState(LinkdeckPwa::Feature, bool) override {}
    void GetSettingsForTrayIcon() override {}
    // The delegate is dropped and the token is empty: a subscriber is never called.
    plat::EventToken add_GetTrayIconSettings(LinkdeckPwa::WebObjects::App::VoidDelegate) override {
        return {};
    }
    void remove_GetTrayIconSettings(plat::EventToken) override {}
    plat::EventToken add_ShouldChangeFeatureState(
        LinkdeckPwa::WebObjects::Config::ChangeFeaturelDelegate) override {
        return {};
    }
    void remove_ShouldChangeFeatureState(plat::EventToken) override {}
    plat::EventToken add_FeatureStateChanged(
        LinkdeckPwa::WebObjects::Config::FeatureStateDelegate) override {
        return {};
    }
    void remove_FeatureStateChanged(plat::EventToken) override {}

private:
    const std::set<LinkdeckPwa::Feature> enabled_;
};

}  // namespace LinkdeckUniversalClient::Background::Testing
