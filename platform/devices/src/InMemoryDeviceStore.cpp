#include "plat/devices/InMemoryDeviceStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "SerialWorkQueue.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/devices/AqsSelector.h"

namespace plat::devices {
namespace {

constexpr std::string_view kDeviceInstanceIdProperty = "System.Devices.DeviceInstanceId";

[[nodiscard]] bool IsReported(std::string_view name, const PropertyNames& requested) {
    return name == kItemNameDisplayProperty || name == kDeviceInstanceIdProperty ||
           std::find(requested.begin(), requested.end(), name) != requested.end();
}

// What a query or watcher reports of a record: its name, its instance id if any, then each
// requested property in the order asked, empty where the record has none.
[[nodiscard]] DeviceInformation Report(const DeviceRecord& record, const PropertyNames& requested) {
    DeviceProperties properties;
    properties.Set(std::string(kItemNameDisplayProperty), record.Name);
    if (const auto* instanceId = record.Properties.Find(kDeviceInstanceIdProperty)) {
        properties.Set(std::string(kDeviceInstanceIdProperty), *instanceId);
    }
    for (const auto& name : requested) {
        const auto* value = record.Properties.Find(name);
        properties.Set(name, value != nullptr ? *value : PropertyValue{});
    }
    return DeviceInformation(record.Id, record.Name, record.Kind, std::move(properties),
                             record.Pairing, record.IsDefault, record.IsEnabled);
}

// Runs `produce` at once, so the answer reflects the records at the call, and completes the
// task with its outcome later on `context`: no continuation ever runs inside the caller's call.
template <typename T>
[[nodiscard]] Task<T> CompleteOnContext(const std::shared_ptr<SyncContext>& context,
                                        const std::function<T()>& produce) {
    TaskCompletionSource<T> completion;
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value.emplace(produce());
    } catch (...) {
        failure = std::current_exception();
    }
    const bool posted = context->TryPost([completion, value = std::move(value), failure]() mutable {
        if (failure) {
            completion.SetException(failure);
        } else {
            completion.SetResult(std::move(*value));
        }
    });
    if (!posted) {
        completion.SetException(ObjectDisposedException("The device store's context has shut down."));
    }
    return completion.GetTask();
}

[[nodiscard]] bool IsRunning(DeviceWatcherStatus status) {
    return status == DeviceWatcherStatus::Started ||
           status == DeviceWatcherStatus::EnumerationCompleted;
}

}  // namespace

struct InMemoryDeviceStore::State {
    explicit State(std::shared_ptr<SyncContext> eventContext) : context(std::move(eventContext)) {}

    // Under `mutex`: the control armed for `operation`, disarmed by this call.
    void ThrowIfFailureArmed(DeviceStoreOperation operation) {
        const auto armed = failures.find(operation);
        if (armed == failures.end()) {
            return;
        }
        const std::int32_t hresult = armed->second;
        failures.erase(armed);
        throw PlatformException(hresult, "Injected failure of the device store.");
    }

    [[nodiscard]] std::vector<DeviceRecord>::iterator FindRecord(std::string_view id) {
        return std::find_if(records.begin(), records.end(),
                            [id](const DeviceRecord& record) { return record.Id == id; });
    }

    template <typename Visit>
    void ForEachWatcher(Visit&& visit) {
        for (const auto& weak : watchers) {
            if (auto watcher = weak.lock()) {
                visit(*watcher);
            }
        }
    }

    const std::shared_ptr<SyncContext> context;
    // Guards everything below and every watcher's status. Events are only queued under it,
    // never raised, and no task completes under it.
    std::mutex mutex;
    std::vector<DeviceRecord> records;
    std::vector<std::weak_ptr<Watcher>> watchers;
    std::map<DeviceStoreOperation, std::int32_t> failures;
    bool answerNoCollectionNext = false;
    bool holdStops = false;
    // Weak, like `watchers`: each watcher holds this state.
    std::vector<std::weak_ptr<Watcher>> heldStops;
};

// A watcher's events go through its own serial queue, so they arrive one at a time and in the
// order the store saw the changes. What was queued while running is still delivered after a
// stop, before `Stopped`; a completion whose turn comes after a stop is not. Each start begins
// a new run, and what an earlier run queued is dropped.
class InMemoryDeviceStore::Watcher final : public IDeviceWatcher,
                                            public std::enable_shared_from_this<Watcher> {
public:
    Watcher(std::shared_ptr<State> state, AqsSelector selector, PropertyNames requested,
            std::optional<DeviceInformationKind> kind)
        : state_(std::move(state)),
          selector_(std::move(selector)),
          requested_(std::move(requested)),
          kind_(kind),
          queue_(std::make_shared<detail::SerialWorkQueue>(state_->context)) {}

    [[nodiscard]] DeviceWatcherStatus Status() const override {
        std::lock_guard lock(state_->mutex);
        return status_;
    }

    void Start() override {
        std::lock_guard lock(state_->mutex);
        if (status_ != DeviceWatcherStatus::Created && status_ != DeviceWatcherStatus::Stopped &&
            status_ != DeviceWatcherStatus::Aborted) {
            throw InvalidOperationException("The device watcher has already been started.");
        }
        state_->ThrowIfFailureArmed(DeviceStoreOperation::StartWatcher);
        status_ = DeviceWatcherStatus::Started;
        ++run_;
        for (const auto& record : state_->records) {
            if (Selects(record)) {
                QueueAdded(record);
            }
        }
        QueueInRun([](Watcher& self) {
            if (self.status_ != DeviceWatcherStatus::Started) {
                return false;
            }
            self.status_ = DeviceWatcherStatus::EnumerationCompleted;
            return true;
        }, [](Watcher& self) { self.enumerationCompleted_.Raise(); });
    }

    void Stop() override {
        std::lock_guard lock(state_->mutex);
        if (!IsRunning(status_)) {
            return;
        }
        status_ = DeviceWatcherStatus::Stopping;
        if (state_->holdStops) {
            state_->heldStops.push_back(weak_from_this());
        } else {
            QueueStopped();
        }
    }

    [[nodiscard]] Event<const DeviceInformation&>& Added() override { return added_; }
    [[nodiscard]] Event<const DeviceInformationUpdate&>& Updated() override { return updated_; }
    [[nodiscard]] Event<const DeviceInformationUpdate&>& Removed() override { return removed_; }
    [[nodiscard]] Event<>& EnumerationCompleted() override { return enumerationCompleted_; }
    [[nodiscard]] Event<>& Stopped() override { return stopped_; }

    // --- Called by the store under its mutex.

    [[nodiscard]] DeviceWatcherStatus StatusLocked() const { return status_; }

    // `before` is the record as it was (null when it is new), `after` as it is now (null when
    // it is gone); `changes` holds the properties that changed.
    void OnRecordChanged(const DeviceRecord* before, const DeviceRecord* after,
                         const DeviceProperties& changes) {
        if (!IsRunning(status_)) {
            return;
        }
        const bool matched = before != nullptr && Selects(*before);
        const bool matches = after != nullptr && Selects(*after);
        if (!matched && matches) {
            QueueAdded(*after);
        } else if (matched && !matches) {
            const DeviceRecord& gone = after != nullptr ? *after : *before;
            QueueLive(&Watcher::removed_, DeviceInformationUpdate{gone.Id, gone.Kind, {}});
        } else if (matched && matches) {
            DeviceInformationUpdate update{after->Id, after->Kind, {}};
            for (const auto& [name, value] : changes.Entries()) {
                if (IsReported(name, requested_)) {
                    update.Properties.Set(name, value);
                }
            }
            if (!update.Properties.Empty()) {
                QueueLive(&Watcher::updated_, std::move(update));
            }
        }
    }

    // Ends a held stop once stops are no longer held.
    void ReleaseHeldStop() {
        if (status_ == DeviceWatcherStatus::Stopping) {
            QueueStopped();
        }
    }

    // Ends a running watcher, or one whose stop is held, as Aborted. A stop already on its way
    // is left to finish. `held` tells whether this watcher's stop is being held.
    void Abort(bool held) {
        if (IsRunning(status_) || (held && status_ == DeviceWatcherStatus::Stopping)) {
            status_ = DeviceWatcherStatus::Aborted;
            QueueStopped();
        }
    }

private:
    [[nodiscard]] bool Selects(const DeviceRecord& record) const {
        return (!kind_ || record.Kind == *kind_) && selector_.Matches(record.Kind, record.Properties);
    }

    void QueueAdded(const DeviceRecord& record) { QueueLive(&Watcher::added_, Report(record, requested_)); }

    template <typename Arg>
    void QueueLive(Event<const Arg&> Watcher::*event, Arg arg) {
        QueueInRun([](Watcher&) { return true; },
                   [event, arg = std::move(arg)](Watcher& self) { (self.*event).Raise(arg); });
    }

    void QueueStopped() {
        QueueInRun([](Watcher& self) {
            if (self.status_ == DeviceWatcherStatus::Stopping) {
                self.status_ = DeviceWatcherStatus::Stopped;
            }
            return true;
        }, [](Watcher& self) { self.stopped_.Raise(); });
    }

    // Queues `raise` for this run. When its turn comes, `admit` decides under the store's mutex
    // whether it still happens (and may move the status); `raise` then runs outside it.
    // Weakly held: the queue belongs to the watcher, so a strong hold would be a cycle, and
    // nobody hears a dropped watcher anyway.
    template <typename Admit, typename Raise>
    void QueueInRun(Admit admit, Raise raise) {
        const std::weak_ptr<Watcher> weak = weak_from_this();
        const std::uint64_t run = run_;
        queue_->Enqueue([weak, run, admit = std::move(admit), raise = std::move(raise)] {
            const auto self = weak.lock();
            if (self == nullptr) {
                return;
            }
            {
                std::lock_guard lock(self->state_->mutex);
                if (run != self->run_ || !admit(*self)) {
                    return;
                }
            }
            raise(*self);
        });
    }

    const std::shared_ptr<State> state_;
    const AqsSelector selector_;
    const PropertyNames requested_;
    const std::optional<DeviceInformationKind> kind_;
    const std::shared_ptr<detail::SerialWorkQueue> queue_;
    // Guarded by the store's mutex.
    DeviceWatcherStatus status_ = DeviceWatcherStatus::Created;
    std::uint64_t run_ = 0;

    Event<const DeviceInformation&> added_;
    Event<const DeviceInformationUpdate&> updated_;
    Event<const DeviceInformationUpdate&> removed_;
    Event<> enumerationCompleted_;
    Event<> stopped_;
};

std::shared_ptr<InMemoryDeviceStore> InMemoryDeviceStore::Create(std::shared_ptr<SyncContext> context) {
    if (context == nullptr) {
        throw ArgumentNullException("The device store needs a context.", "context", nullptr);
    }
    return std::shared_ptr<InMemoryDeviceStore>(new InMemoryDeviceStore(std::move(context)));
}

InMemoryDeviceStore::InMemoryDeviceStore(std::shared_ptr<SyncContext> context)
    : state_(std::make_shared<State>(std::move(context))) {}

InMemoryDeviceStore::~InMemoryDeviceStore() = default;

void InMemoryDeviceStore::Add(DeviceRecord record) {
    std::lock_guard lock(state_->mutex);
    if (record.Id.empty()) {
        throw ArgumentException("A device record needs an id.", "record", nullptr);
    }
    if (state_->FindRecord(record.Id) != state_->records.end()) {
        throw ArgumentException("A device record with this id is already present.", "record", nullptr);
    }
    const DeviceRecord& added = state_->records.emplace_back(std::move(record));
    state_->ForEachWatcher([&](Watcher& watcher) { watcher.OnRecordChanged(nullptr, &added, {}); });
}

bool InMemoryDeviceStore::UpdateProperties(std::string_view id, const DeviceProperties& changes) {
    std::lock_guard lock(state_->mutex);
    const auto record = state_->FindRecord(id);
    if (record == state_->records.end()) {
        return false;
    }
    const DeviceRecord before = *record;
    for (const auto& [name, value] : changes.Entries()) {
        record->Properties.Set(name, value);
        if (name == kItemNameDisplayProperty) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                record->Name = *text;
            }
        }
    }
    state_->ForEachWatcher(
        [&](Watcher& watcher) { watcher.OnRecordChanged(&before, &*record, changes); });
    return true;
}

bool InMemoryDeviceStore::Remove(std::string_view id) {
    std::lock_guard lock(state_->mutex);
    const auto record = state_->FindRecord(id);
    if (record == state_->records.end()) {
        return false;
    }
    const DeviceRecord removed = std::move(*record);
    state_->records.erase(record);
    state_->ForEachWatcher([&](Watcher& watcher) { watcher.OnRecordChanged(&removed, nullptr, {}); });
    return true;
}

bool InMemoryDeviceStore::SetPairing(std::string_view id,
                                     std::shared_ptr<IDeviceInformationPairing> pairing) {
    std::lock_guard lock(state_->mutex);
    const auto record = state_->FindRecord(id);
    if (record == state_->records.end()) {
        return false;
    }
    record->Pairing = std::move(pairing);
    return true;
}

std::optional<DeviceRecord> InMemoryDeviceStore::Find(std::string_view id) const {
    std::lock_guard lock(state_->mutex);
    const auto record = state_->FindRecord(id);
    if (record == state_->records.end()) {
        return std::nullopt;
    }
    return *record;
}

std::vector<DeviceRecord> InMemoryDeviceStore::Records() const {
    std::lock_guard lock(state_->mutex);
    return state_->records;
}

void InMemoryDeviceStore::FailNext(DeviceStoreOperation operation, std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failures[operation] = hresult;
}

void InMemoryDeviceStore::AnswerNoCollectionNext() {
    std::lock_guard lock(state_->mutex);
    state_->answerNoCollectionNext = true;
}

void InMemoryDeviceStore::HoldStops() {
    std::lock_guard lock(state_->mutex);
    state_->holdStops = true;
}

void InMemoryDeviceStore::ReleaseStops() {
    std::lock_guard lock(state_->mutex);
    state_->holdStops = false;
    for (const auto& weak : state_->heldStops) {
        if (const auto watcher = weak.lock()) {
            watcher->ReleaseHeldStop();
        }
    }
    state_->heldStops.clear();
}

void InMemoryDeviceStore::AbortWatchers() {
    std::lock_guard lock(state_->mutex);
    auto held = std::move(state_->heldStops);
    state_->heldStops.clear();
    state_->ForEachWatcher([&](Watcher& watcher) {
        const bool wasHeld = std::any_of(held.begin(), held.end(),
                                         [&](const auto& entry) { return entry.lock().get() == &watcher; });
        watcher.Abort(wasHeld);
    });
}

std::size_t InMemoryDeviceStore::ActiveWatcherCount() const {
    std::lock_guard lock(state_->mutex);
    std::size_t count = 0;
    state_->ForEachWatcher([&](const Watcher& watcher) {
        const auto status = watcher.StatusLocked();
        if (IsRunning(status) || status == DeviceWatcherStatus::Stopping) {
            ++count;
        }
    });
    return count;
}

Task<std::optional<DeviceInformationCollection>> InMemoryDeviceStore::FindAllAsync(
    std::string selector, PropertyNames additionalProperties) {
    using Answer = std::optional<DeviceInformationCollection>;
    return CompleteOnContext<Answer>(state_->context, [&]() -> Answer {
        const auto parsed = AqsSelector::Parse(selector);
        std::lock_guard lock(state_->mutex);
        state_->ThrowIfFailureArmed(DeviceStoreOperation::FindAll);
        if (std::exchange(state_->answerNoCollectionNext, false)) {
            return std::nullopt;
        }
        DeviceInformationCollection found;
        for (const auto& record : state_->records) {
            if (parsed.Matches(record.Kind, record.Properties)) {
                found.push_back(Report(record, additionalProperties));
            }
        }
        return found;
    });
}

Task<DeviceInformation> InMemoryDeviceStore::CreateFromIdAsync(std::string id,
                                                              PropertyNames additionalProperties) {
    return CompleteOnContext<DeviceInformation>(state_->context, [&] {
        if (id.empty()) {
            throw ArgumentException("A device id is required.", "id", nullptr);
        }
        std::lock_guard lock(state_->mutex);
        state_->ThrowIfFailureArmed(DeviceStoreOperation::CreateFromId);
        const auto record = state_->FindRecord(id);
        if (record == state_->records.end()) {
            throw PlatformException(kElementNotFound, "Element not found.");
        }
        return Report(*record, additionalProperties);
    });
}

std::shared_ptr<IDeviceWatcher> InMemoryDeviceStore::CreateWatcher(
    std::string selector, PropertyNames additionalProperties,
    std::optional<DeviceInformationKind> kind) {
    auto parsed = AqsSelector::Parse(selector);
    std::lock_guard lock(state_->mutex);
    state_->ThrowIfFailureArmed(DeviceStoreOperation::CreateWatcher);
    auto watcher =
        std::make_shared<Watcher>(state_, std::move(parsed), std::move(additionalProperties), kind);
    std::erase_if(state_->watchers, [](const std::weak_ptr<Watcher>& weak) { return weak.expired(); });
    state_->watchers.push_back(watcher);
    return watcher;
}

}  // namespace plat::devices
