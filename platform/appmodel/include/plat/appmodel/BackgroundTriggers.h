#pragma once

// What makes a background task run. Later platform areas add their own trigger kinds by
// deriving from IBackgroundTrigger; the platform here knows system and application triggers.

#include <memory>
#include <string>
#include <mutex>
#include <optional>

#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTaskTypes.h"

namespace plat::appmodel {

class BackgroundTaskPlatform;

class IBackgroundTrigger {
public:
    IBackgroundTrigger() = default;
    IBackgroundTrigger(const IBackgroundTrigger&) = delete;
    IBackgroundTrigger& operator=(const IBackgroundTrigger&) = delete;
    virtual ~IBackgroundTrigger() = default;
};

// A trigger of a kind the platform does not know itself (a device or phone event): it names
// its kind and the fields a registration keeps of it. Only the platform's test control
// FireDescribedTrigger fires these on Linux.
class IDescribedTrigger : public IBackgroundTrigger {
public:
    // The kind's name in the registrations document ("rfcommConnection"); not "system" or
    // "application".
    [[nodiscard]] virtual std::string KindName() const = 0;
    [[nodiscard]] virtual ValueSet Fields() const = 0;
};

// A system event. On Linux only the platform's test controls fire these.
class SystemTrigger final : public IBackgroundTrigger {
public:
    SystemTrigger(SystemTriggerType type, bool oneShot) noexcept
        : type_(type), one_shot_(oneShot) {}

    [[nodiscard]] SystemTriggerType TriggerType() const noexcept { return type_; }
    // A one-shot trigger fires its task once.
    [[nodiscard]] bool OneShot() const noexcept { return one_shot_; }

private:
    SystemTriggerType type_;
    bool one_shot_;
};

// Fired by the app itself, in-process.
class ApplicationTrigger final : public IBackgroundTrigger {
public:
    ApplicationTrigger() = default;

    // Starts one instance of every task registered with this trigger, handing each
    // `arguments` as its ApplicationTriggerDetails. CurrentlyRunning (nothing started) while an
    // instance of one of them still runs; UnknownError when no task is registered with it.
    [[nodiscard]] Task<ApplicationTriggerResult> RequestAsync(ValueSet arguments = {});

private:
    friend class BackgroundTaskPlatform;

    // Set when the trigger is first registered; the id names it in the registrations file.
    struct Binding {
        std::mutex mutex;
        std::weak_ptr<BackgroundTaskPlatform> platform;
        std::optional<Guid> id;
    };
    std::shared_ptr<Binding> binding_ = std::make_shared<Binding>();
};

// What an instance receives about its trigger; none for system triggers.
class IBackgroundTriggerDetails {
public:
    IBackgroundTriggerDetails() = default;
    IBackgroundTriggerDetails(const IBackgroundTriggerDetails&) = delete;
    IBackgroundTriggerDetails& operator=(const IBackgroundTriggerDetails&) = delete;
    virtual ~IBackgroundTriggerDetails() = default;
};

class ApplicationTriggerDetails final : public IBackgroundTriggerDetails {
public:
    explicit ApplicationTriggerDetails(ValueSet arguments) : arguments_(std::move(arguments)) {}
    [[nodiscard]] const ValueSet& Arguments() const noexcept { return arguments_; }

private:
    ValueSet arguments_;
};

}  // namespace plat::appmodel
