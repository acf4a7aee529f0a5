/*
 * Keeps background-task registrations in a JSON document and runs the tasks when their triggers
 * fire. Register adds a record; the Fire methods read the records, pick the matches and hand them
 * to Start, which either sends an activation to the out-of-process host or runs the handler on the
 * thread pool. An instance ends once its handler has returned and its deferrals are complete, and
 * the platform then raises Completed on its registration. The platform's mutex_ guards the live
 * registrations, the running maps, the handler and the host, and is released before a task's
 * handler, an event or the host is called.
 */
#include "plat/appmodel/BackgroundTaskPlatform.h"

#include <algorithm>

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/TaskHooks.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/AtomicJsonFile.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"

namespace plat::appmodel {

using Json = IJsonDocument::Json;

namespace {

constexpr const char* kRegistrations = "registrations";

// Platform events never run inside the call that caused them.
void PostToPool(std::function<void()> work) {
    (void)ThreadPool::Default()->TryPost([work = std::move(work)] {
        // A throwing event handler is reported here, so that its exception does not leave the work
        // item.
        try {
            work();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    });
}

// The slot is allocated once and never destroyed, so code that runs during process exit can still
// use it.
AtomicSharedPtr<BackgroundTaskPlatform>& DefaultSlot() {
    static auto& slot =
        *new AtomicSharedPtr<BackgroundTaskPlatform>(BackgroundTaskPlatform::CreateInMemory());
    return slot;
}

}  // namespace

// One registration as the store keeps it.
struct BackgroundTaskPlatform::Record {
    Guid task_id;
    std::string name;
    // Without an entry point the task runs in this process even when a host is set, as Start has
    // no name to send.
    std::optional<std::string> entry_point;
    std::string trigger_kind;  // "system" or "application"
    SystemTriggerType system_type = SystemTriggerType::Invalid;
    bool one_shot = false;
    bool fired = false;  // a one-shot system trigger that has fired
    // Set for the "application" kind, where ToJson dereferences it without a check; empty
    // otherwise, so it equals no trigger id.
    std::optional<Guid> application_trigger;
    Json described_fields;  // a described trigger's fields

    [[nodiscard]] Json ToJson() const {
        Json json = Json::object();
        json["taskId"] = task_id.ToString();
        json["name"] = name;
        // An absent entry point is written as null rather than left out, because FromJson reads
        // the key with at(), which throws when it is missing.
        json["entryPoint"] = entry_point ? Json(*entry_point) : Json(nullptr);
        Json trigger = Json::object();
        trigger["kind"] = trigger_kind;
        if (trigger_kind == "system") {
            // The store holds the enum's number, so renumbering SystemTriggerType would change
            // what existing entries mean.
            trigger["type"] = static_cast<std::int32_t>(system_type);
            trigger["oneShot"] = one_shot;
            trigger["fired"] = fired;
        } else if (trigger_kind == "application") {
            trigger["id"] = application_trigger->ToString();
        } else {
            trigger["fields"] = described_fields;
        }
        json["trigger"] = std::move(trigger);
        return json;
    }

    // Nullopt for an entry this version cannot read (it is left in place, and ignored).
    [[nodiscard]] static std::optional<Record> FromJson(const Json& json) {
        // at() and get() throw on a missing key or a wrong type, and Guid text may fail to parse;
        // the catch turns these into nullopt, so one bad entry does not hide the others.
        try {
            Record record;
            record.task_id = Guid::Parse(json.at("taskId").get<std::string>());
            record.name = json.at("name").get<std::string>();
            if (const auto& entry = json.at("entryPoint"); !entry.is_null()) {
                record.entry_point = entry.get<std::string>();
            }
            const auto& trigger = json.at("trigger");
            record.trigger_kind = trigger.at("kind").get<std::string>();
            if (record.trigger_kind == "system") {
                record.system_type =
                    static_cast<SystemTriggerType>(trigger.at("type").get<std::int32_t>());
                record.one_shot = trigger.at("oneShot").get<bool>();
                record.fired = trigger.at("fired").get<bool>();
            } else if (record.trigger_kind == "application") {
                record.application_trigger = Guid::Parse(trigger.at("id").get<std::string>());
            } else if (const auto fields = trigger.find("fields");
                       fields != trigger.end() && fields->is_object()) {
                record.described_fields = *fields;
            } else {
                // A kind other than "system" and "application" is accepted as a described trigger,
                // but only with a "fields" object.
                return std::nullopt;
            }
            return record;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

// A running instance: ends when its handler has returned and every deferral is complete.
class BackgroundTaskPlatform::Instance final
    : public IBackgroundTaskInstance,
      public std::enable_shared_from_this<BackgroundTaskPlatform::Instance> {
public:
    Instance(std::weak_ptr<BackgroundTaskPlatform> platform, Guid id,
             std::shared_ptr<BackgroundTaskRegistration> registration,
             std::shared_ptr<const IBackgroundTriggerDetails> details,
             std::function<void(std::exception_ptr)> ended = {}, bool hosted = false)
        : platform_(std::move(platform)),
          id_(id),
          registration_(std::move(registration)),
          details_(std::move(details)),
          ended_hook_(std::move(ended)),
          hosted_(hosted) {}

    Guid InstanceId() const override { return id_; }
    std::shared_ptr<BackgroundTaskRegistration> Task() const override { return registration_; }
    std::shared_ptr<const IBackgroundTriggerDetails> TriggerDetails() const override {
        return details_;
    }
    std::shared_ptr<BackgroundTaskDeferral> GetDeferral() override {
        {
            // Counted before the deferral object exists, so the instance cannot end between the
            // two.
            std::lock_guard lock(mutex_);
            ++pending_deferrals_;
        }
        return std::make_shared<BackgroundTaskDeferral>([weak = weak_from_this()] {
            // The deferral holds the instance weakly: completing it after the instance has gone
            // does nothing.
            if (auto self = weak.lock()) {
                self->DeferralCompleted();
            }
        });
    }
    CanceledEvent& Canceled() override { return canceled_; }

    [[nodiscard]] std::size_t PendingDeferrals() const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(pending_deferrals_);
    }
    [[nodiscard]] const std::shared_ptr<BackgroundTaskRegistration>& Registration() const {
        return registration_;
    }
    [[nodiscard]] const std::function<void(std::exception_ptr)>& EndedHook() const {
        return ended_hook_;
    }

    // RunHandler calls this once, whether the handler returned, threw or was not set. A held
    // cancel is posted before EndIfDone, so that Canceled is queued ahead of Completed.
    void HandlerReturned(std::exception_ptr failure) {
        std::optional<BackgroundTaskCancellationReason> held;
        {
            std::lock_guard lock(mutex_);
            handler_running_ = false;
            failure_ = std::move(failure);
            held = std::exchange(held_cancel_, std::nullopt);
        }
        if (held) {
            PostCanceled(*held);
        }
        EndIfDone();
    }

    // Raises Canceled on a pool thread. A hosted instance's task subscribes while its handler
    // runs, and a cancel from another process may arrive before it did: that one is held until
    // the handler has returned, so it cannot be missed.
    void Cancel(BackgroundTaskCancellationReason reason) {
        {
            std::lock_guard lock(mutex_);
            if (hosted_ && handler_running_) {
                // The first reason is kept: if a second cancel arrives while the handler runs,
                // Canceled is still raised once, with the reason of the first.
                if (!held_cancel_) {
                    held_cancel_ = reason;
                }
                return;
            }
        }
        PostCanceled(reason);
    }

private:
    void DeferralCompleted() {
        {
            std::lock_guard lock(mutex_);
            --pending_deferrals_;
        }
        EndIfDone();
    }

    // Called after the handler returns and after each deferral completes; whichever comes last
    // ends the instance. With two deferrals open when the handler returns, the count goes 2, 1, 0,
    // and only the last call gets past the check. The ended_ flag keeps a later deferral from
    // ending it again.
    void EndIfDone() {
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex_);
            if (ended_ || handler_running_ || pending_deferrals_ > 0) {
                return;
            }
            ended_ = true;
            failure = failure_;
        }
        // Called without the instance's mutex_, because the platform's PendingDeferrals locks the
        // platform first and the instance second; holding this one here would reverse that order
        // and could deadlock.
        if (auto platform = platform_.lock()) {
            platform->Ended(id_, failure);
        }
    }

    // Weak, since the platform's running_ map holds the instance.
    std::weak_ptr<BackgroundTaskPlatform> platform_;
    const Guid id_;
    const std::shared_ptr<BackgroundTaskRegistration> registration_;
    const std::shared_ptr<const IBackgroundTriggerDetails> details_;
    const std::function<void(std::exception_ptr)> ended_hook_;
    // True only for instances made by RunHosted; it makes Cancel wait for the handler.
    const bool hosted_;
    CanceledEvent canceled_;
    mutable std::mutex mutex_;
    int pending_deferrals_ = 0;
    // Starts true, before the handler has been posted, so a deferral taken and completed inside
    // the handler cannot end the instance early.
    bool handler_running_ = true;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::optional<BackgroundTaskCancellationReason> held_cancel_;

    void PostCanceled(BackgroundTaskCancellationReason reason) {
        // The strong reference keeps the instance alive until the event is raised, even if it has
        // ended and left running_ by then.
        PostToPool([self = shared_from_this(), reason] { self->canceled_.Raise(*self, reason); });
    }
};

BackgroundTaskPlatform::BackgroundTaskPlatform(std::shared_ptr<IJsonDocument> registrations)
    : registrations_(std::move(registrations)) {}

BackgroundTaskPlatform::~BackgroundTaskPlatform() = default;

std::shared_ptr<BackgroundTaskPlatform> BackgroundTaskPlatform::Create(
    std::shared_ptr<IJsonDocument> registrations) {
    if (!registrations) {
        throw ArgumentNullException("The background-task platform needs a registrations store.");
    }
    // The platform has to be owned by a shared_ptr, because registrations, instances and trigger
    // bindings receive weak_from_this().
    return std::shared_ptr<BackgroundTaskPlatform>(
        new BackgroundTaskPlatform(std::move(registrations)));
}

std::shared_ptr<BackgroundTaskPlatform> BackgroundTaskPlatform::CreateInMemory() {
    return Create(std::make_shared<InMemoryJsonDocument>());
}

std::shared_ptr<BackgroundTaskPlatform> BackgroundTaskPlatform::OpenFile(
    const std::filesystem::path& data_root) {
    return Create(
        std::make_shared<AtomicJsonFile>(data_root / std::string(kFolder) / std::string(kFile)));
}

std::shared_ptr<BackgroundTaskPlatform> BackgroundTaskPlatform::Default() {
    return DefaultSlot().load();
}

// Returns the platform that was the default before, so a caller can put it back. Null installs a
// fresh in-memory platform, so Default has one to return.
std::shared_ptr<BackgroundTaskPlatform> BackgroundTaskPlatform::SetDefault(
    std::shared_ptr<BackgroundTaskPlatform> platform) {
    if (!platform) {
        platform = CreateInMemory();
    }
    return DefaultSlot().exchange(std::move(platform));
}

Task<BackgroundAccessStatus> BackgroundTaskPlatform::RequestAccessAsync() {
    return FromResult(access_status_.load());
}

// Parses the document on each call and caches nothing. A missing or oddly shaped list gives an
// empty result, and unreadable entries are skipped.
std::vector<BackgroundTaskPlatform::Record> BackgroundTaskPlatform::ReadRecords() {
    std::vector<Record> records;
    registrations_->Read([&records](const Json& root) {
        // The key is checked first because operator[] on a const Json requires it to exist.
        if (!root.is_object() || !root.contains(kRegistrations) ||
            !root[kRegistrations].is_array()) {
            return;
        }
        for (const auto& entry : root[kRegistrations]) {
            if (auto record = Record::FromJson(entry)) {
                records.push_back(std::move(*record));
            }
        }
    });
    return records;
}

// Gives one object per task id, so that a Completed handler added to a registration from Register
// is also reached when a later trigger looks the task up again.
std::shared_ptr<BackgroundTaskRegistration> BackgroundTaskPlatform::LiveRegistration(
    const Record& record) {
    // Caller holds mutex_.
    auto& live = live_[record.task_id];
    // The lookup above has already inserted an empty slot for a new id; it is filled here, before
    // the lock is released.
    if (!live) {
        live = std::shared_ptr<BackgroundTaskRegistration>(
            new BackgroundTaskRegistration(weak_from_this(), record.name, record.task_id));
    }
    return live;
}

std::vector<std::shared_ptr<BackgroundTaskRegistration>> BackgroundTaskPlatform::AllTasks() {
    const auto records = ReadRecords();
    std::vector<std::shared_ptr<BackgroundTaskRegistration>> all;
    std::lock_guard lock(mutex_);
    // Rebuilding the map drops the objects of tasks that are no longer in the store, while those
    // still registered keep the same object and its subscribers.
    std::map<Guid, std::shared_ptr<BackgroundTaskRegistration>> still_registered;
    for (const auto& record : records) {
        auto registration = LiveRegistration(record);
        still_registered.emplace(record.task_id, registration);
        all.push_back(std::move(registration));
    }
    live_ = std::move(still_registered);
    return all;
}

void BackgroundTaskPlatform::SetActivationHandler(ActivationHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void BackgroundTaskPlatform::RefuseNextRegister() {
    std::lock_guard lock(mutex_);
    refuse_next_register_ = true;
}

// Makes the next Register throw this code, once. Zero means no failure, so passing 0 disarms it.
void BackgroundTaskPlatform::FailNextRegister(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    fail_next_register_ = hresult;
}

// Validates and builds the record first, writes it to the store, and only then creates the live
// object, so a throw on the way leaves no registration behind. Names are not checked for
// duplicates: a second task of the same name gets a new id and its own record.
std::shared_ptr<BackgroundTaskRegistration> BackgroundTaskPlatform::Register(
    const std::string& name, const std::optional<std::string>& entry,
    const std::shared_ptr<IBackgroundTrigger>& trigger) {
    if (name.empty()) {
        throw ArgumentException("A background task needs a name.");
    }
    if (!trigger) {
        throw ArgumentNullException("A background task needs a trigger.");
    }
    Record record;
    record.task_id = Guid::NewGuid();
    record.name = name;
    record.entry_point = entry;
    if (const auto* system = dynamic_cast<const SystemTrigger*>(trigger.get())) {
        record.trigger_kind = "system";
        record.system_type = system->TriggerType();
        record.one_shot = system->OneShot();
    } else if (auto* application = dynamic_cast<ApplicationTrigger*>(trigger.get())) {
        record.trigger_kind = "application";
        // The id is made at the trigger's first registration and reused afterwards, so several
        // tasks can share one trigger and a single request starts them all. The binding's platform
        // is the one that registered it last.
        auto& binding = *application->binding_;
        std::lock_guard lock(binding.mutex);
        if (!binding.id) {
            binding.id = Guid::NewGuid();
        }
        binding.platform = weak_from_this();
        record.application_trigger = binding.id;
    } else if (const auto* described = dynamic_cast<const IDescribedTrigger*>(trigger.get())) {
        record.trigger_kind = described->KindName();
        // The kind decides how a record is stored, read back and fired, so a described trigger
        // with a built-in kind would be handled as that kind.
        if (record.trigger_kind == "system" || record.trigger_kind == "application") {
            throw ArgumentException("A described trigger needs a kind of its own.");
        }
        record.described_fields = Json::parse(described->Fields().ToJsonString());
    } else {
        throw NotSupportedException("This platform cannot register that kind of trigger.");
    }
    {
        std::lock_guard lock(mutex_);
        // Each flag is cleared as it is read and affects one call. With both armed, the first
        // Register returns null and leaves the failure armed, and the second throws it.
        if (std::exchange(refuse_next_register_, false)) {
            return nullptr;
        }
        if (const auto hresult = std::exchange(fail_next_register_, 0); hresult != 0) {
            throw PlatformException(hresult, "The background task could not be registered.");
        }
    }
    const Json entry_json = record.ToJson();
    registrations_->Update([&entry_json](Json& root) {
        // A root that is not an object, or a list that is not an array, is replaced by an empty
        // one, so push_back has an array to add to.
        if (!root.is_object()) {
            root = Json::object();
        }
        auto& list = root[kRegistrations];
        if (!list.is_array()) {
            list = Json::array();
        }
        list.push_back(entry_json);
        return true;
    });
    std::lock_guard lock(mutex_);
    return LiveRegistration(record);
}

void BackgroundTaskRegistration::Unregister(bool cancelTask) {
    // Once the platform has gone, this does nothing.
    if (auto platform = platform_.lock()) {
        platform->Unregister(*this, cancelTask);
    }
}

// Removes the record from the store, then drops the live object and, if asked, cancels the task's
// instances here and in the host. Without cancel, running instances go on and still raise
// Completed, since each holds its registration.
void BackgroundTaskPlatform::Unregister(const BackgroundTaskRegistration& registration,
                                        bool cancel) {
    const auto id = registration.TaskId().ToString();
    registrations_->Update([&id](Json& root) {
        if (!root.is_object() || !root.contains(kRegistrations) ||
            !root[kRegistrations].is_array()) {
            return false;
        }
        auto& list = root[kRegistrations];
        const auto before = list.size();
        for (auto it = list.begin(); it != list.end();) {
            // The ids are compared as text, in the form ToJson wrote them, so entries that
            // FromJson cannot read are left alone. Since erase returns the next element, the
            // iterator advances only in the other branch.
            if (it->is_object() && it->contains("taskId") && (*it)["taskId"] == id) {
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        // False when nothing was removed, so the callback reports a change only if there was one.
        return list.size() != before;
    });
    std::vector<std::shared_ptr<Instance>> to_cancel;
    std::shared_ptr<IOutOfProcessTaskHost> host;
    {
        std::lock_guard lock(mutex_);
        // Must come before the erase below, which would lose the object. RemoteEnded uses it to
        // raise Completed for host instances of this task that were not started from here.
        if (cancel && host_) {
            host = host_;
            if (auto live = live_.find(registration.TaskId()); live != live_.end()) {
                canceled_in_host_[registration.TaskId()] = live->second;
            }
        }
        live_.erase(registration.TaskId());
        if (cancel) {
            for (const auto& [instance_id, instance] : running_) {
                if (instance->Registration()->TaskId() == registration.TaskId()) {
                    to_cancel.push_back(instance);
                }
            }
        }
    }
    // Canceled from a copy of the list, after the platform's lock is released, as Cancel takes the
    // instance's own lock.
    for (auto& instance : to_cancel) {
        instance->Cancel(BackgroundTaskCancellationReason::Abort);
    }
    if (host) {
        host->CancelTask(registration.TaskId(), BackgroundTaskCancellationReason::Abort);
    }
}

// Runs one activation. With a host set and an entry point known it goes to the other process;
// otherwise an Instance is created and run here. Either way it returns without waiting for the
// task.
void BackgroundTaskPlatform::Start(const std::shared_ptr<BackgroundTaskRegistration>& registration,
                                   const std::optional<std::string>& entry_point,
                                   std::shared_ptr<const IBackgroundTriggerDetails> details) {
    std::shared_ptr<IOutOfProcessTaskHost> host;
    {
        std::lock_guard lock(mutex_);
        host = host_;
    }
    if (host && entry_point) {
        hostframes::Activate activation;
        activation.instance = Guid::NewGuid();
        activation.task = registration->TaskId();
        activation.name = registration->Name();
        activation.entryPoint = *entry_point;
        // Only an application trigger's arguments can cross to another process.
        if (const auto* application =
                dynamic_cast<const ApplicationTriggerDetails*>(details.get())) {
            activation.applicationArguments = application->Arguments();
        }
        {
            // Recorded before Activate is called, so that an end arriving at once finds its
            // registration in RemoteEnded.
            std::lock_guard lock(mutex_);
            remote_running_.emplace(activation.instance, registration);
        }
        host->Activate(activation);
        return;
    }
    auto instance = std::make_shared<Instance>(weak_from_this(), Guid::NewGuid(), registration,
                                               std::move(details));
    ActivationHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Entered before RunHandler posts the work, since Ended ignores an instance that is not in
        // running_. The handler is copied under the lock, so a later SetActivationHandler does not
        // affect this run.
        running_.emplace(instance->InstanceId(), instance);
        handler = handler_;
    }
    RunHandler(instance, std::move(handler));
}

// Runs the handler on the pool. A thrown exception is reported and also passed on as the failure
// that Completed carries. With no handler set, the instance ends without a failure once
// HandlerReturned is called.
void BackgroundTaskPlatform::RunHandler(std::shared_ptr<Instance> instance,
                                        ActivationHandler handler) {
    PostToPool([instance, handler = std::move(handler)] {
        std::exception_ptr failure;
        if (handler) {
            try {
                handler(instance);
            } catch (...) {
                failure = std::current_exception();
                ReportUnhandledException(failure);
            }
        }
        instance->HandlerReturned(failure);
    });
}

void BackgroundTaskPlatform::Ended(const Guid& instance_id, std::exception_ptr failure) {
    std::shared_ptr<Instance> ended;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(instance_id);
        if (found == running_.end()) {
            return;
        }
        // Taken out of running_ before Completed is raised, so a Completed handler can fire the
        // same application trigger again without getting CurrentlyRunning for this instance.
        ended = std::move(found->second);
        running_.erase(found);
    }
    PostToPool([ended, failure] {
        const auto& registration = ended->Registration();
        registration->Completed().Raise(
            *registration, BackgroundTaskCompletedEventArgs{ended->InstanceId(), failure});
        // Set for hosted instances: this is how the task host server learns of the end and tells
        // its clients.
        if (ended->EndedHook()) {
            ended->EndedHook()(failure);
        }
    });
}

// Tasks with an entry point go to this host from the next Start on. Null removes it, and later
// tasks run in this process.
void BackgroundTaskPlatform::SetOutOfProcessHost(std::shared_ptr<IOutOfProcessTaskHost> host) {
    if (host) {
        // Hops to the pool first: the host's thread must never hold the last reference to
        // the platform, which owns the host.
        host->SetEndedHandler([weak = weak_from_this()](const Guid& instance, const Guid& task,
                                                        std::exception_ptr failure) {
            PostToPool([weak, instance, task, failure] {
                if (auto platform = weak.lock()) {
                    platform->RemoteEnded(instance, task, failure);
                }
            });
        });
    }
    // Stored only after the ended handler is set, so Start cannot use a host whose ends would go
    // unheard.
    std::lock_guard lock(mutex_);
    host_ = std::move(host);
}

// Finds the registration for an end reported by the host, first by instance, for activations sent
// from here, then by task, for tasks unregistered with cancel. An end that matches neither is
// ignored.
void BackgroundTaskPlatform::RemoteEnded(const Guid& instance_id, const Guid& task_id,
                                         std::exception_ptr failure) {
    std::shared_ptr<BackgroundTaskRegistration> registration;
    {
        std::lock_guard lock(mutex_);
        if (auto found = remote_running_.find(instance_id); found != remote_running_.end()) {
            registration = std::move(found->second);
            remote_running_.erase(found);
        } else if (auto canceled = canceled_in_host_.find(task_id);
                   canceled != canceled_in_host_.end()) {
            // Copied, not moved as above, because several instances of the canceled task may still
            // report their ends.
            registration = canceled->second;
        }
    }
    if (!registration) {
        return;
    }
    PostToPool([registration, instance_id, failure] {
        registration->Completed().Raise(*registration,
                                        BackgroundTaskCompletedEventArgs{instance_id, failure});
    });
}

// Runs an activation that came from another process. The registration is built from the id and
// name in the frame without looking in the store, so the task need not be registered in this
// platform's document. The ended callback is called after Completed is raised.
std::shared_ptr<IBackgroundTaskInstance> BackgroundTaskPlatform::RunHosted(
    const hostframes::Activate& activation, ActivationHandler handler,
    std::function<void(std::exception_ptr)> ended) {
    std::shared_ptr<const IBackgroundTriggerDetails> details;
    if (activation.applicationArguments) {
        details = std::make_shared<const ApplicationTriggerDetails>(*activation.applicationArguments);
    }
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(mutex_);
        Record record;
        record.task_id = activation.task;
        record.name = activation.name;
        // The final true marks the instance as hosted, so a cancel that arrives during the handler
        // is held until it returns.
        instance = std::make_shared<Instance>(weak_from_this(), activation.instance,
                                              LiveRegistration(record), std::move(details),
                                              std::move(ended), true);
        running_.emplace(instance->InstanceId(), instance);
    }
    RunHandler(instance, std::move(handler));
    return instance;
}

// Starts every registration of this system trigger type and returns how many there were. One-shot
// triggers fire once: with one ordinary and one one-shot task on a type, the first call returns 2
// and a later one returns 1. The fired record stays in the store, so AllTasks still lists it.
std::size_t BackgroundTaskPlatform::FireSystemTrigger(SystemTriggerType type) {
    std::vector<Guid> one_shots;
    std::vector<std::pair<std::shared_ptr<BackgroundTaskRegistration>, std::optional<std::string>>>
        fired;
    {
        const auto records = ReadRecords();
        std::lock_guard lock(mutex_);
        for (const auto& record : records) {
            if (record.trigger_kind == "system" && record.system_type == type && !record.fired) {
                fired.emplace_back(LiveRegistration(record), record.entry_point);
                if (record.one_shot) {
                    one_shots.push_back(record.task_id);
                }
            }
        }
    }
    // Marked as fired before any task starts, so a task that raises the same trigger again does
    // not restart a one-shot.
    if (!one_shots.empty()) {
        registrations_->Update([&one_shots](Json& root) {
            for (auto& entry : root[kRegistrations]) {
                // An id that does not parse is skipped and its entry stays unchanged.
                const auto id = Guid::TryParse(entry.value("taskId", std::string()));
                if (id && std::find(one_shots.begin(), one_shots.end(), *id) != one_shots.end()) {
                    entry["trigger"]["fired"] = true;
                }
            }
            return true;
        });
    }
    for (const auto& [registration, entry_point] : fired) {
        Start(registration, entry_point, nullptr);
    }
    return fired.size();
}

// Starts every registration whose kind equals this one, all sharing the same details object, and
// returns their number. The two built-in kinds give 0, as they have fire methods of their own.
std::size_t BackgroundTaskPlatform::FireDescribedTrigger(
    const std::string& kind, std::shared_ptr<const IBackgroundTriggerDetails> details) {
    std::vector<std::pair<std::shared_ptr<BackgroundTaskRegistration>, std::optional<std::string>>>
        fired;
    {
        const auto records = ReadRecords();
        std::lock_guard lock(mutex_);
        for (const auto& record : records) {
            if (record.trigger_kind == kind && kind != "system" && kind != "application") {
                fired.emplace_back(LiveRegistration(record), record.entry_point);
            }
        }
    }
    for (const auto& [registration, entry_point] : fired) {
        Start(registration, entry_point, details);
    }
    return fired.size();
}

std::optional<ValueSet> BackgroundTaskPlatform::DescribedTriggerFields(const std::string& name) {
    for (const auto& record : ReadRecords()) {
        // System and application records of the same name are passed over, and the first described
        // one wins.
        if (record.name == name && record.trigger_kind != "system" &&
            record.trigger_kind != "application") {
            return ValueSet::FromJsonString(record.described_fields.dump());
        }
    }
    return std::nullopt;
}

std::optional<std::string> BackgroundTaskPlatform::EntryPointOf(const std::string& name) {
    for (const auto& record : ReadRecords()) {
        // The first record of that name decides. A result of nullopt can mean either no such task
        // or a task without an entry point.
        if (record.name == name) return record.entry_point;
    }
    return std::nullopt;
}

// Starts all tasks registered with this trigger, or none. If the trigger belongs to tasks A and B
// and A still runs, here or in the host, the result is CurrentlyRunning and B is not started
// either.
ApplicationTriggerResult BackgroundTaskPlatform::FireApplicationTrigger(const Guid& trigger_id,
                                                                        ValueSet arguments) {
    const auto records = ReadRecords();
    std::vector<std::pair<std::shared_ptr<BackgroundTaskRegistration>, std::optional<std::string>>>
        targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& record : records) {
            if (record.application_trigger == trigger_id) {
                targets.emplace_back(LiveRegistration(record), record.entry_point);
            }
        }
        const auto runs = [&targets](const BackgroundTaskRegistration& running) {
            return std::any_of(targets.begin(), targets.end(), [&running](const auto& target) {
                return target.first->TaskId() == running.TaskId();
            });
        };
        for (const auto& [instance_id, instance] : running_) {
            if (runs(*instance->Registration())) {
                return ApplicationTriggerResult::CurrentlyRunning;
            }
        }
        for (const auto& [instance_id, registration] : remote_running_) {
            if (runs(*registration)) {
                return ApplicationTriggerResult::CurrentlyRunning;
            }
        }
    }
    // No record carries the trigger's id any more, for example after its tasks were unregistered.
    if (targets.empty()) {
        return ApplicationTriggerResult::UnknownError;
    }
    auto details = std::make_shared<const ApplicationTriggerDetails>(std::move(arguments));
    for (const auto& [target, entry_point] : targets) {
        Start(target, entry_point, details);
    }
    return ApplicationTriggerResult::Allowed;
}

// The returned task is already complete; Allowed means that the tasks were started, not that they
// have finished.
Task<ApplicationTriggerResult> ApplicationTrigger::RequestAsync(ValueSet arguments) {
    std::shared_ptr<BackgroundTaskPlatform> platform;
    std::optional<Guid> id;
    {
        std::lock_guard lock(binding_->mutex);
        platform = binding_->platform.lock();
        id = binding_->id;
    }
    // The trigger was never registered, or its platform has been destroyed.
    if (!platform || !id) {
        return FromResult(ApplicationTriggerResult::UnknownError);
    }
    // The binding's lock is released by now, so firing does not run under it, and the local
    // shared_ptr keeps the platform alive during the call.
    return FromResult(platform->FireApplicationTrigger(*id, std::move(arguments)));
}

// Looks only at instances running in this process; one sent to the host gives false. True means
// that the instance was found, not that it has stopped: Canceled is raised later, on a pool
// thread.
bool BackgroundTaskPlatform::CancelInstance(const Guid& instanceId,
                                            BackgroundTaskCancellationReason reason) {
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(instanceId);
        if (found == running_.end()) {
            return false;
        }
        instance = found->second;
    }
    instance->Cancel(reason);
    return true;
}

// Returns a snapshot of the instances in this process; those in the host are not included, and a
// listed one may end at any moment.
std::vector<std::shared_ptr<IBackgroundTaskInstance>> BackgroundTaskPlatform::RunningInstances()
    const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<IBackgroundTaskInstance>> running;
    for (const auto& [id, instance] : running_) {
        running.push_back(instance);
    }
    return running;
}

std::size_t BackgroundTaskPlatform::PendingDeferrals(const Guid& instanceId) const {
    std::lock_guard lock(mutex_);
    auto found = running_.find(instanceId);
    // Takes the instance's lock while holding the platform's. Code that holds an instance's lock
    // must therefore not call into the platform. An unknown or ended instance counts as 0.
    return found == running_.end() ? 0 : found->second->PendingDeferrals();
}

BackgroundTaskBuilder::BackgroundTaskBuilder(std::shared_ptr<BackgroundTaskPlatform> platform)
    : platform_(std::move(platform)) {
    if (!platform_) {
        throw ArgumentNullException("A task builder needs a background-task platform.");
    }
}

// The name and trigger are checked by the platform, not here. The result is null when
// RefuseNextRegister was armed.
std::shared_ptr<BackgroundTaskRegistration> BackgroundTaskBuilder::Register() {
    return platform_->Register(name_, entry_point_, trigger_);
}

}  // namespace plat::appmodel
