#pragma once

// The background-task platform of one process: asking for background access, the app's
// registrations (kept in a JSON document, on Linux "BackgroundTasks/registrations.json" under
// the data root, so every process of the user sees the same ones and they outlive a run), and
// running an instance of every registration whose trigger fires.
//
// On Linux, application triggers and the test controls below fire; nothing else does (no
// system event starts a task). With an out-of-process host installed, an instance of a
// registration with an entry point runs there (the background task host program); otherwise,
// and always for registrations without one, it runs in this process.
//
// Threads: every member is safe from any thread. Activation handlers, Canceled and Completed
// run on the kernel's thread pool, never inside the call that caused them.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"
#include "plat/appmodel/BackgroundTaskTypes.h"
#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/appmodel/JsonDocument.h"

namespace plat::appmodel {

namespace hostframes {
struct Activate;
}

// Where instances of registrations with an entry point run, outside this process. The host
// reports each instance's end, once, through the handler the platform installs.
class IOutOfProcessTaskHost {
public:
    // Called once per instance handed to Activate, and once per instance a CancelTask reached
    // in the host, when it ended there (or the host went away: `failure` then says so). Any
    // thread.
    using EndedHandler =
        std::function<void(const Guid& instance, const Guid& task, std::exception_ptr failure)>;

    IOutOfProcessTaskHost() = default;
    IOutOfProcessTaskHost(const IOutOfProcessTaskHost&) = delete;
    IOutOfProcessTaskHost& operator=(const IOutOfProcessTaskHost&) = delete;
    virtual ~IOutOfProcessTaskHost() = default;

    virtual void SetEndedHandler(EndedHandler handler) = 0;
    // Starts `activation` in the host (starting the host first when none runs). Returns at
    // once; a failure to start it is reported as its end.
    virtual void Activate(const hostframes::Activate& activation) = 0;
    // Raises Canceled(reason) on the task's instances in the host, when a host runs (none is
    // started for it). Returns at once.
    virtual void CancelTask(const Guid& task, BackgroundTaskCancellationReason reason) = 0;
};

class BackgroundTaskPlatform : public std::enable_shared_from_this<BackgroundTaskPlatform> {
public:
    using ActivationHandler = std::function<void(std::shared_ptr<IBackgroundTaskInstance>)>;

    static constexpr std::string_view kFolder = "BackgroundTasks";
    static constexpr std::string_view kFile = "registrations.json";

    // Over `registrations` (the document the registrations persist in).
    [[nodiscard]] static std::shared_ptr<BackgroundTaskPlatform> Create(
        std::shared_ptr<IJsonDocument> registrations);
    [[nodiscard]] static std::shared_ptr<BackgroundTaskPlatform> CreateInMemory();
    // Over "BackgroundTasks/registrations.json" under `data_root`.
    [[nodiscard]] static std::shared_ptr<BackgroundTaskPlatform> OpenFile(
        const std::filesystem::path& data_root);

    // The process's platform: in memory until start-up installs another. Never null.
    [[nodiscard]] static std::shared_ptr<BackgroundTaskPlatform> Default();
    // Installs `platform` (null: a fresh in-memory one) and returns the previous one.
    static std::shared_ptr<BackgroundTaskPlatform> SetDefault(
        std::shared_ptr<BackgroundTaskPlatform> platform);

    BackgroundTaskPlatform(const BackgroundTaskPlatform&) = delete;
    BackgroundTaskPlatform& operator=(const BackgroundTaskPlatform&) = delete;
    ~BackgroundTaskPlatform();

    // The execution manager's question: may the app run in the background?
    // AllowedSubjectToSystemPolicy unless a test set another answer.
    [[nodiscard]] Task<BackgroundAccessStatus> RequestAccessAsync();

    // Every registration of the app, in registration order, read afresh from the store. The
    // same registration object is returned for a task as long as it stays registered.
    [[nodiscard]] std::vector<std::shared_ptr<BackgroundTaskRegistration>> AllTasks();

    // The process's one activation handler, called on a pool thread with each new instance.
    // Without one, an instance ends at once.
    void SetActivationHandler(ActivationHandler handler);

    // Runs instances of registrations with an entry point in `host` from now on (null: in this
    // process again).
    void SetOutOfProcessHost(std::shared_ptr<IOutOfProcessTaskHost> host);

    // The host's side: runs, in this process, the instance another process asked the host
    // for, with `handler` on a pool thread. Its registration is this platform's object for the
    // task (one made from the frame's id and name when the task is no longer registered).
    // `ended` runs once, on a pool thread, when the instance has ended, after its Completed.
    // A cancellation that arrives while `handler` still runs is raised once it has returned.
    [[nodiscard]] std::shared_ptr<IBackgroundTaskInstance> RunHosted(
        const hostframes::Activate& activation, ActivationHandler handler,
        std::function<void(std::exception_ptr)> ended);

    // The task controller's "access granted" flag: once per process in production, and per
    // platform object, so that every test's controller starts uninitialized.
    [[nodiscard]] bool TaskControllerInitialized() const noexcept {
        return controller_initialized_;
    }
    void SetTaskControllerInitialized() noexcept { controller_initialized_ = true; }

    // ---- Test controls ----
    void SetAccessStatus(BackgroundAccessStatus status) noexcept { access_status_ = status; }
    // The next registration returns null (the platform declined it).
    void RefuseNextRegister();
    // The next registration throws PlatformException(hresult).
    void FailNextRegister(std::int32_t hresult);
    // Starts an instance of every registration with a system trigger of `type`; returns how
    // many were started.
    std::size_t FireSystemTrigger(SystemTriggerType type);
    // Starts an instance, with `details`, of every registration whose described trigger is of
    // `kind`; returns how many were started.
    std::size_t FireDescribedTrigger(const std::string& kind,
                                     std::shared_ptr<const IBackgroundTriggerDetails> details);
    // The fields kept for the registration named `name` with a described trigger; none when
    // there is no such registration.
    [[nodiscard]] std::optional<ValueSet> DescribedTriggerFields(const std::string& name);
    // The entry point kept for the registration named `name` (none for an in-process task or
    // when there is no such registration).
    [[nodiscard]] std::optional<std::string> EntryPointOf(const std::string& name);
    // Raises Canceled(reason) on the running instance `instanceId`; false when none runs.
    bool CancelInstance(const Guid& instanceId, BackgroundTaskCancellationReason reason);
    [[nodiscard]] std::vector<std::shared_ptr<IBackgroundTaskInstance>> RunningInstances() const;
    // Deferrals taken and not yet completed on the running instance `instanceId`.
    [[nodiscard]] std::size_t PendingDeferrals(const Guid& instanceId) const;

private:
    friend class BackgroundTaskBuilder;
    friend class BackgroundTaskRegistration;
    friend class ApplicationTrigger;
    class Instance;
    struct Record;

    explicit BackgroundTaskPlatform(std::shared_ptr<IJsonDocument> registrations);

    std::shared_ptr<BackgroundTaskRegistration> Register(
        const std::string& name, const std::optional<std::string>& entry,
        const std::shared_ptr<IBackgroundTrigger>& trigger);
    void Unregister(const BackgroundTaskRegistration& registration, bool cancel);
    ApplicationTriggerResult FireApplicationTrigger(const Guid& trigger_id, ValueSet arguments);

    [[nodiscard]] std::vector<Record> ReadRecords();
    [[nodiscard]] std::shared_ptr<BackgroundTaskRegistration> LiveRegistration(
        const Record& record);
    void Start(const std::shared_ptr<BackgroundTaskRegistration>& registration,
               const std::optional<std::string>& entry_point,
               std::shared_ptr<const IBackgroundTriggerDetails> details);
    void RunHandler(std::shared_ptr<Instance> instance, ActivationHandler handler);
    void Ended(const Guid& instance_id, std::exception_ptr failure);
    void RemoteEnded(const Guid& instance_id, const Guid& task_id, std::exception_ptr failure);

    std::shared_ptr<IJsonDocument> registrations_;
    std::atomic<BackgroundAccessStatus> access_status_{
        BackgroundAccessStatus::AllowedSubjectToSystemPolicy};
    std::atomic<bool> controller_initialized_{false};

    mutable std::mutex mutex_;
    ActivationHandler handler_;
    std::map<Guid, std::shared_ptr<BackgroundTaskRegistration>> live_;
    std::map<Guid, std::shared_ptr<Instance>> running_;
    std::shared_ptr<IOutOfProcessTaskHost> host_;
    // Instances this process started in the host, until they end there.
    std::map<Guid, std::shared_ptr<BackgroundTaskRegistration>> remote_running_;
    // Tasks this process canceled in the host: their instances' ends raise Completed here.
    std::map<Guid, std::shared_ptr<BackgroundTaskRegistration>> canceled_in_host_;
    bool refuse_next_register_ = false;
    std::int32_t fail_next_register_ = 0;
};

}  // namespace plat::appmodel
