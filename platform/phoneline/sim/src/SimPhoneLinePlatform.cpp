/*
 * Simulates phone lines, calls and transport devices in memory and lets the owner script what the
 * phone, the link and coming operations do. One shared State holds the data under a single mutex,
 * and the calls, lines, watchers and platform object are handles onto it. A typical change locks
 * the mutex, alters the state, collects the changed calls, unlocks, and then posts events and task
 * results to the SyncContext. Pausable operations go through RunOrHold, which may park them behind
 * a SimGate. The mutex is not recursive, so code that holds it reads fields directly instead of
 * calling locking getters such as Status().
 */
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothPlatform.h"

namespace plat::phoneline::sim {
namespace {

// The literal does not fit a signed 32-bit integer, so the cast wraps it: 0x80070005 becomes
// -2147024891. That is the value FailNext must be given for an operation to fail with
// UnauthorizedAccessException.
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);
// Only transport devices carry this property, so the selector matches nothing else.
constexpr const char* kTransportKindProperty = "System.Devices.PhoneLineTransportDevice.Transport";

// Returns the exception as a pointer because it has two uses: most callers store it in a task,
// while SetRegistered rethrows it on the spot.
std::exception_ptr FailureOf(std::int32_t hresult) {
    if (hresult == kAccessDenied) {
        return std::make_exception_ptr(UnauthorizedAccessException());
    }
    return std::make_exception_ptr(PlatformException(hresult));
}

}  // namespace

// State keeps pointers to these two types before they are defined. Members that need their full
// definition, such as FindCall, SyncLine and NotifyLine, therefore have their bodies further down.
class SimCall;
namespace {
class SimLineWatcher;
}

// Must be owned by a shared_ptr, because PostChanges and Follow call shared_from_this to keep it
// alive in posted work and coroutines. Lines, watchers and transport devices share ownership too,
// so it can outlive the platform object.
struct SimPhoneLinePlatform::State : std::enable_shared_from_this<State> {
    struct Transport {
        Guid Container;
        // Whoever changes Connected or Registered must call SyncLine under the same lock, since
        // that call is what brings Line back in step with the two flags.
        bool Connected = false;
        bool Registered = false;
        // Set while the device is both connected and registered, empty otherwise. Each
        // reconnection gets a new Guid, so an id taken before a drop stays unknown afterwards.
        std::optional<Guid> Line;
        // An attached phone's: the link it follows, its hands-free switch and settle time.
        std::shared_ptr<bluetooth::sim::SimPhone> Phone;
        bool HandsfreeEnabled = true;
        Duration Settle{};
        // Counts the runs of Follow that got as far as reading the link. A settle wait remembers
        // the number it started with and gives up if the number has moved on.
        int Generation = 0;
    };

    std::shared_ptr<SyncContext> context;
    std::shared_ptr<devices::InMemoryDeviceStore> store;
    std::shared_ptr<IClock> clock;
    // Keeps the watchers made by AttachPhone alive. The platform's destructor empties the list and
    // stops them.
    std::vector<std::shared_ptr<devices::IDeviceWatcher>> linkWatchers;
    // Ends the settle waits when the platform goes.
    CancellationTokenSource settleCancel;

    // Sets the transport device's connected flag (and its line) and raises what changed.
    void SetConnected(const std::string& transportDeviceId, bool connected);
    // An attached phone's transport device follows its link and hands-free switch: a drop at
    // once, a connection after the settle time.
    void Follow(const std::string& transportDeviceId);
    static FireAndForget ConnectAfterSettle(std::shared_ptr<State> self, std::string id,
                                            int generation, Duration settle);

    // Guards the data fields from here down to the counters; the Event members below them are
    // handed out by reference without it. Let go of it before running gate work, which takes it
    // again.
    mutable std::mutex mutex;
    std::map<std::string, Transport> transports;
    // Grows and is not pruned: ended and lost calls stay, so their ids still resolve. Code that
    // wants live calls has to filter by status.
    std::vector<std::shared_ptr<SimCall>> calls;
    // One slot for each operation, so queuing a second failure before the first is taken replaces
    // it.
    std::map<SimPhoneLineOperation, std::int32_t> failNext;
    std::map<SimPhoneLineOperation, std::shared_ptr<SimGate>> pauseNext;
    // Operations add their entry when they are called, before any gate, so a held operation
    // already shows here while its effect is still to come.
    std::vector<std::string> journal;
    bluetooth::DeviceAccessStatus access = bluetooth::DeviceAccessStatus::Allowed;
    AppCapabilityAccessStatus capability = AppCapabilityAccessStatus::Allowed;
    bool fromIdFails = false;
    // What the next dial answers, and the status of the call it makes.
    PhoneCallOperationStatus nextDialStatus = PhoneCallOperationStatus::Succeeded;
    PhoneCallStatus nextDialedStatus = PhoneCallStatus::Dialing;
    PhoneLineOperationStatus nextEnumerationStatus = PhoneLineOperationStatus::Succeeded;
    int nextOrigin = 0;
    std::vector<SimPhoneLinePlatform::CallOriginRecord> callOrigins;
    bool storeNull = false;
    bool watcherNull = false;
    // Weak, because each watcher owns this State. A strong pointer back would form a cycle and
    // neither would be freed.
    std::vector<std::weak_ptr<SimLineWatcher>> lineWatchers;
    // Lines added by AddLine: (transport, transport device id).
    std::map<Guid, std::pair<PhoneLineTransport, std::string>> extraLines;

    // Under the lock: tells every running line watcher about `line`.
    void NotifyLine(const Guid& line, bool added);
    // Under the lock: the line's transport and transport device id, if it exists.
    [[nodiscard]] std::optional<std::pair<PhoneLineTransport, std::string>> FindLine(
        const Guid& line) const {
        for (const auto& [id, transport] : transports) {
            // An empty optional does not compare equal to any Guid, so devices without a line are
            // passed over without a separate test.
            if (transport.Line == line) {
                return std::make_pair(PhoneLineTransport::Bluetooth, id);
            }
        }
        const auto extra = extraLines.find(line);
        if (extra != extraLines.end()) {
            return extra->second;
        }
        return std::nullopt;
    }
    // Under the lock: every present line, transport devices' first.
    [[nodiscard]] std::vector<Guid> AllLines() const {
        std::vector<Guid> lines;
        for (const auto& [id, transport] : transports) {
            if (transport.Line) {
                lines.push_back(*transport.Line);
            }
        }
        for (const auto& [id, line] : extraLines) {
            lines.push_back(id);
        }
        return lines;
    }
    // Counters are incremented before use, so the first ids end in 1, as in "call-1". They do not
    // go back, so an id is not handed out twice.
    int nextTransport = 0;
    int nextCall = 0;

    Event<> callStateChanged;
    Event<const std::string&, const Guid&> incomingCallNotice;
    Event<std::int32_t, const std::string&, const std::string&, const std::string&> dismissed;
    Event<const std::string&, const std::string&> origin;

    // Handlers and task results run from the context, not inside the call that caused them. Some
    // callers post while holding the mutex, so the context has to queue the work: run inline, it
    // would try to lock the mutex again. The answer of TryPost is dropped, so callers get no sign
    // of whether the work was taken.
    void Post(std::function<void()> work) const { (void)context->TryPost(std::move(work)); }

    // Runs `work` now, or once the gate PauseNext gave for `operation` opens.
    void RunOrHold(SimPhoneLineOperation operation, std::function<void()> work) {
        // The gate is taken out of the map under the lock, so it holds one operation only and the
        // next of the same kind runs straight through.
        std::shared_ptr<SimGate> gate;
        {
            std::lock_guard lock(mutex);
            const auto found = pauseNext.find(operation);
            if (found != pauseNext.end()) {
                gate = found->second;
                pauseNext.erase(found);
            }
        }
        if (gate) {
            // Called with the mutex released, because a gate that is already open runs the work at
            // once and the work locks the mutex itself.
            gate->Then(std::move(work));
        } else {
            work();
        }
    }

    // Under the lock: takes the failure queued for `operation`, if any.
    std::optional<std::int32_t> TakeFailure(SimPhoneLineOperation operation) {
        const auto found = failNext.find(operation);
        if (found == failNext.end()) {
            return std::nullopt;
        }
        // Copied before the erase, which invalidates the iterator. As the result is an optional, a
        // queued code of 0 still counts as a failure.
        const auto hresult = found->second;
        failNext.erase(found);
        return hresult;
    }

    // Under the lock.
    std::shared_ptr<SimCall> FindCall(const std::string& id) const;
    // Picks the first line in the text order of the device ids, not in the order of creation:
    // "PhoneLineTransport#10-..." sorts before "PhoneLineTransport#2-...". Lines from AddLine are
    // not considered.
    std::optional<Guid> AnyLine() const {
        for (const auto& [id, transport] : transports) {
            if (transport.Line) {
                return transport.Line;
            }
        }
        return std::nullopt;
    }
    // Looks at transport devices alone, so a line made by AddLine answers false.
    bool LineRegistered(const Guid& line) const {
        return std::any_of(transports.begin(), transports.end(), [&line](const auto& entry) {
            return entry.second.Line == line && entry.second.Registered;
        });
    }

    // Raises each changed call's StatusChanged and then CallStateChanged, after `then`.
    void PostChanges(std::vector<std::shared_ptr<SimCall>> changed, std::function<void()> then);

    // Under the lock: gives the transport device its line when registered and connected, and
    // takes it (losing its calls) otherwise. Returns the calls it changed.
    std::vector<std::shared_ptr<SimCall>> SyncLine(Transport& transport);
};

// One call, seen from the PC side through the Async operations and changed from the phone side by
// the platform's own methods. Both sides edit the public fields under the state's mutex and report
// the change through posted events. Objects must be owned by a shared_ptr, as the operations
// capture shared_from_this.
class SimCall final : public IPhoneCall, public std::enable_shared_from_this<SimCall> {
public:
    SimCall(std::weak_ptr<SimPhoneLinePlatform::State> state, std::string id)
        : state_(std::move(state)), id_(std::move(id)) {}

    // Guarded by the state's mutex.
    PhoneCallStatus status = PhoneCallStatus::Incoming;
    // A ringing call, or one placed from the phone, keeps this default until someone moves the
    // audio. Accepting or dialing from the PC switches it to LocalDevice.
    PhoneCallAudioDevice audio = PhoneCallAudioDevice::RemoteDevice;
    bool muted = false;
    // Lost because its line went with the link: the PC's operations answer ConnectionLost.
    bool lostWithLink = false;
    PhoneCallInfo info;

    [[nodiscard]] std::string CallId() const override { return id_; }
    [[nodiscard]] PhoneCallStatus Status() const override {
        // Once the platform state is gone the call can't be live any more, so Lost is the answer
        // instead of an exception.
        return Read([this] { return status; }, PhoneCallStatus::Lost);
    }
    [[nodiscard]] PhoneCallAudioDevice AudioDevice() const override {
        return Read([this] { return audio; }, PhoneCallAudioDevice::Unknown);
    }
    [[nodiscard]] bool IsMuted() const override {
        return Read([this] { return muted; }, false);
    }
    Event<const std::shared_ptr<IPhoneCall>&>& StatusChanged() override { return statusChanged_; }
    Event<const std::shared_ptr<IPhoneCall>&>& AudioDeviceChanged() override {
        return audioChanged_;
    }
    Event<const std::shared_ptr<IPhoneCall>&>& IsMutedChanged() override { return mutedChanged_; }

    Task<PhoneCallInfo> GetPhoneCallInfoAsync() override {
        auto state = state_.lock();
        if (!state) {
            return FromException<PhoneCallInfo>(ObjectDisposedException());
        }
        TaskCompletionSource<PhoneCallInfo> done;
        // The closure owns both the call and the state, so a request parked behind a gate can
        // still finish after its caller has dropped them.
        state->RunOrHold(SimPhoneLineOperation::CallInfo, [self = shared_from_this(), state, done] {
            PhoneCallInfo copy;
            {
                std::lock_guard lock(state->mutex);
                // Copied when the work runs, not when the caller asked. A SetCallerId made while
                // the request is held behind a gate therefore shows in the result.
                copy = self->info;
            }
            state->Post([done, copy] { done.SetResult(copy); });
        });
        return done.GetTask();
    }

    Task<PhoneCallOperationStatus> AcceptIncomingAsync() override {
        // Accepting moves the other talking calls to Held first. With call-1 Talking and call-2
        // Incoming, accepting call-2 gives Held and Talking, and the events come in that order:
        // call-1, call-2, then the task result.
        return Operate(SimPhoneLineOperation::Accept, "Accept", [](SimCall& call, auto& changed,
                                                                   auto& state) {
            if (call.status != PhoneCallStatus::Incoming) {
                return PhoneCallOperationStatus::InvalidCallState;
            }
            // Must come before this call turns Talking, or the loop would put the accepted call on
            // hold as well.
            HoldTalking(state, changed);
            call.status = PhoneCallStatus::Talking;
            call.audio = PhoneCallAudioDevice::LocalDevice;
            changed.push_back(call.shared_from_this());
            return PhoneCallOperationStatus::Succeeded;
        });
    }
    Task<PhoneCallOperationStatus> EndAsync() override {
        // Works in each live state, so ending an Incoming call is how the PC declines it. Other
        // calls keep their status: a held one is not resumed.
        return Operate(SimPhoneLineOperation::End, "End", [](SimCall& call, auto& changed, auto&) {
            if (!IsLive(call.status)) {
                return PhoneCallOperationStatus::InvalidCallState;
            }
            call.status = PhoneCallStatus::Ended;
            changed.push_back(call.shared_from_this());
            return PhoneCallOperationStatus::Succeeded;
        });
    }
    Task<PhoneCallOperationStatus> HoldAsync() override {
        return Operate(SimPhoneLineOperation::Hold, "Hold",
                       HoldMove(PhoneCallStatus::Talking, PhoneCallStatus::Held));
    }
    Task<PhoneCallOperationStatus> ResumeFromHoldAsync() override {
        return Operate(SimPhoneLineOperation::Resume, "Resume",
                       HoldMove(PhoneCallStatus::Held, PhoneCallStatus::Talking));
    }
    Task<PhoneCallOperationStatus> MuteAsync() override { return SetMuted(true); }
    Task<PhoneCallOperationStatus> UnmuteAsync() override { return SetMuted(false); }
    Task<PhoneCallOperationStatus> ChangeAudioDeviceAsync(PhoneCallAudioDevice device) override {
        // The lambda reports whether the device differs. Choosing the current device still
        // succeeds on a live call, but AudioDeviceChanged stays silent.
        return Side("Audio " + std::string(ToString(device)), [device](SimCall& call) {
            const bool changed = call.audio != device;
            call.audio = device;
            return changed;
        }, &SimCall::audioChanged_);
    }
    Task<PhoneCallOperationStatus> SendDtmfKeyAsync(DtmfKey key) override {
        // Sending a key changes nothing in the call, so the lambda returns false and the event
        // passed here is not raised. It is given because Side needs one.
        return Side("Dtmf " + std::to_string(static_cast<int>(key)),
                    [](SimCall&) { return false; }, &SimCall::audioChanged_);
    }

    // Under the lock: every Talking call goes Held.
    static void HoldTalking(SimPhoneLinePlatform::State& state,
                            std::vector<std::shared_ptr<SimCall>>& changed) {
        // Goes through the whole list without stopping at the first match, since MergeOnPhone can
        // leave several calls Talking at once.
        for (const auto& other : state.calls) {
            if (other->status == PhoneCallStatus::Talking) {
                other->status = PhoneCallStatus::Held;
                changed.push_back(other);
            }
        }
    }

private:
    using Transition = std::function<PhoneCallOperationStatus(
        SimCall&, std::vector<std::shared_ptr<SimCall>>&, SimPhoneLinePlatform::State&)>;

    // Holding and resuming: only from `from`, and only where the call supports hold.
    static Transition HoldMove(PhoneCallStatus from, PhoneCallStatus to) {
        // The status is tested before hold support, so a call in the wrong state answers
        // InvalidCallState even when it can't be held. OtherFailure therefore means that the state
        // was right and hold is unsupported.
        return [from, to](SimCall& call, auto& changed, auto&) {
            if (call.status != from) {
                return PhoneCallOperationStatus::InvalidCallState;
            }
            if (!call.info.IsHoldSupported) {
                return PhoneCallOperationStatus::OtherFailure;
            }
            call.status = to;
            changed.push_back(call.shared_from_this());
            return PhoneCallOperationStatus::Succeeded;
        };
    }

    // Runs `read` under the state's mutex, or returns the fallback if the state is gone. Calling a
    // getter built on this while already holding the mutex would lock it twice.
    template <typename F, typename T>
    T Read(F read, T fallback) const {
        auto state = state_.lock();
        if (!state) {
            return fallback;
        }
        std::lock_guard lock(state->mutex);
        return read();
    }

    // Shared path of the status-changing operations: journal the call, pass the gate, then take a
    // queued failure or apply `transition` under the lock. The outcome is posted afterwards, so
    // the returned task is completed from the context.
    Task<PhoneCallOperationStatus> Operate(SimPhoneLineOperation operation, const char* name,
                                           const Transition& transition) {
        auto state = state_.lock();
        if (!state) {
            return FromException<PhoneCallOperationStatus>(ObjectDisposedException());
        }
        TaskCompletionSource<PhoneCallOperationStatus> done;
        {
            std::lock_guard lock(state->mutex);
            // Written in a lock of its own, before RunOrHold, because RunOrHold takes the same
            // mutex and may delay the rest for as long as the gate is shut.
            state->journal.push_back(std::string(name) + " " + id_);
        }
        state->RunOrHold(operation, [self = shared_from_this(), state, operation, transition,
                                     done] {
            std::vector<std::shared_ptr<SimCall>> changed;
            std::optional<std::int32_t> failure;
            auto result = PhoneCallOperationStatus::Succeeded;
            {
                std::lock_guard lock(state->mutex);
                // Taken when the work runs, so a failure queued while the operation waits behind a
                // gate still hits it. The transition is then skipped and the call keeps its
                // status.
                failure = state->TakeFailure(operation);
                if (!failure) {
                    // A call that went with its line answers ConnectionLost whatever is asked of
                    // it. One lost through LoseCall lacks the flag and reaches the transition,
                    // where accepting it, for example, gives InvalidCallState.
                    result = self->lostWithLink ? PhoneCallOperationStatus::ConnectionLost
                                                : transition(*self, changed, *state);
                }
            }
            if (failure) {
                state->Post([done, hresult = *failure] { done.SetException(FailureOf(hresult)); });
            } else {
                // The result is set in the callback that runs after the events, so whoever awaits
                // the task finds the StatusChanged handlers already called.
                state->PostChanges(std::move(changed), [done, result] { done.SetResult(result); });
            }
        });
        return done.GetTask();
    }

    Task<PhoneCallOperationStatus> SetMuted(bool mute) {
        // Muting a live call twice succeeds both times, but the second finds the flag already set
        // and raises no IsMutedChanged.
        return Side(mute ? "Mute" : "Unmute", [mute](SimCall& call) {
            const bool changed = call.muted != mute;
            call.muted = mute;
            return changed;
        }, &SimCall::mutedChanged_);
    }

    // An operation on a live call that changes no status; `apply` says whether `event` fires.
    Task<PhoneCallOperationStatus> Side(std::string entry, const std::function<bool(SimCall&)>& apply,
                                        Event<const std::shared_ptr<IPhoneCall>&> SimCall::*event) {
        // Unlike Operate, this goes through neither a gate nor the failure queue, so PauseNext and
        // FailNext have no effect on muting, audio changes or keys.
        auto state = state_.lock();
        if (!state) {
            return FromException<PhoneCallOperationStatus>(ObjectDisposedException());
        }
        TaskCompletionSource<PhoneCallOperationStatus> done;
        // The answer that stands if neither branch below applies, that is, for a call that is over
        // but was not lost with its link.
        auto result = PhoneCallOperationStatus::InvalidCallState;
        bool raise = false;
        {
            std::lock_guard lock(state->mutex);
            state->journal.push_back(entry + " " + id_);
            if (lostWithLink) {
                result = PhoneCallOperationStatus::ConnectionLost;
            } else if (IsLive(status)) {
                result = PhoneCallOperationStatus::Succeeded;
                // Runs under the mutex, so `apply` must confine itself to the call's fields. The
                // event waits for the post below.
                raise = apply(*this);
            }
        }
        // Event and result share one posted callback, so the handlers have run before the task
        // completes.
        state->Post([self = shared_from_this(), done, result, raise, event] {
            if (raise) {
                std::shared_ptr<IPhoneCall> sender = self;
                ((*self).*event).Raise(sender);
            }
            done.SetResult(result);
        });
        return done.GetTask();
    }

    // Weak because the state owns its calls; a strong pointer would keep the two alive for good.
    // Each operation locks it first and reports ObjectDisposedException if the state has gone.
    std::weak_ptr<SimPhoneLinePlatform::State> state_;
    const std::string id_;
    Event<const std::shared_ptr<IPhoneCall>&> statusChanged_;
    Event<const std::shared_ptr<IPhoneCall>&> audioChanged_;
    Event<const std::shared_ptr<IPhoneCall>&> mutedChanged_;
};

std::shared_ptr<SimCall> SimPhoneLinePlatform::State::FindCall(const std::string& id) const {
    // CallId can be used under the lock because it reads a const member and does not lock.
    // Status() in its place would deadlock.
    const auto found = std::find_if(calls.begin(), calls.end(),
                                    [&id](const auto& call) { return call->CallId() == id; });
    return found == calls.end() ? nullptr : *found;
}

void SimPhoneLinePlatform::State::PostChanges(std::vector<std::shared_ptr<SimCall>> changed,
                                              std::function<void()> then) {
    // One callback carries the whole batch. The statuses were all set before it was posted, so a
    // handler for the first call already sees the new status of the others. `then` comes last, and
    // an empty list still runs it, which operations rely on to complete their tasks after a
    // refused transition.
    Post([self = shared_from_this(), changed = std::move(changed), then = std::move(then)] {
        for (const auto& call : changed) {
            std::shared_ptr<IPhoneCall> sender = call;
            call->StatusChanged().Raise(sender);
            self->callStateChanged.Raise();
        }
        if (then) {
            then();
        }
    });
}

// Compares what the flags call for with the line that exists and acts only on a difference, so
// repeating the same flag value changes nothing and raises nothing. The returned calls must be
// passed to PostChanges once the lock is released.
std::vector<std::shared_ptr<SimCall>> SimPhoneLinePlatform::State::SyncLine(Transport& transport) {
    std::vector<std::shared_ptr<SimCall>> changed;
    const bool wanted = transport.Connected && transport.Registered;
    if (wanted && !transport.Line) {
        // A new id each time. Handles and calls of the former line keep the old Guid, so they do
        // not come back to life on reconnection.
        transport.Line = Guid::NewGuid();
        NotifyLine(*transport.Line, true);
    } else if (!wanted && transport.Line) {
        // Posted here, so the removal is queued ahead of the status changes of the lost calls,
        // which the caller posts after unlocking.
        NotifyLine(*transport.Line, false);
        for (const auto& call : calls) {
            // Matches by line id, so calls made without a line and calls on lines from AddLine are
            // left alone. Calls already over keep their final status.
            if (call->info.LineId == *transport.Line && IsLive(call->status)) {
                call->status = PhoneCallStatus::Lost;
                call->lostWithLink = true;
                changed.push_back(call);
            }
        }
        // Cleared last, because the notice and the loop above both need the id.
        transport.Line.reset();
    }
    return changed;
}

namespace {

// Stateless handle: registration and access live in the shared state under the device id, so two
// objects for the same device agree with each other.
class SimTransportDevice final : public IPhoneLineTransportDevice {
public:
    SimTransportDevice(std::shared_ptr<SimPhoneLinePlatform::State> state, std::string id)
        : state_(std::move(state)), id_(std::move(id)) {}

    [[nodiscard]] std::string DeviceId() const override { return id_; }

    Task<bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        TaskCompletionSource<bluetooth::DeviceAccessStatus> done;
        {
            std::lock_guard lock(state_->mutex);
            state_->journal.push_back("RequestAccess " + id_);
        }
        // The access answer is read when the work runs. A status set with SetAccessStatus while
        // the request is held is the one delivered.
        state_->RunOrHold(SimPhoneLineOperation::RequestAccess, [state = state_, done] {
            std::optional<std::int32_t> failure;
            bluetooth::DeviceAccessStatus status;
            {
                std::lock_guard lock(state->mutex);
                failure = state->TakeFailure(SimPhoneLineOperation::RequestAccess);
                status = state->access;
            }
            state->Post([done, failure, status] {
                if (failure) {
                    done.SetException(FailureOf(*failure));
                } else {
                    done.SetResult(status);
                }
            });
        });
        return done.GetTask();
    }

    void RegisterApp() override { SetRegistered(true, "RegisterApp "); }
    void UnregisterApp() override { SetRegistered(false, "UnregisterApp "); }

    [[nodiscard]] bool IsRegistered() const override {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->transports.find(id_);
        return found != state_->transports.end() && found->second.Registered;
    }

private:
    // Works synchronously: a queued failure is thrown to the caller of RegisterApp instead of
    // going through a task. Registering may bring up a line, and unregistering takes it away along
    // with its live calls.
    void SetRegistered(bool registered, const char* entry) {
        std::vector<std::shared_ptr<SimCall>> changed;
        {
            std::lock_guard lock(state_->mutex);
            state_->journal.push_back(entry + id_);
            if (registered) {
                // Tested for registering alone, so an UnregisterApp leaves a queued RegisterApp
                // failure in place for the next registration.
                if (const auto failure = state_->TakeFailure(SimPhoneLineOperation::RegisterApp)) {
                    // Thrown before the flag is touched, so a failed registration leaves the
                    // device as it was. Unwinding releases the mutex.
                    std::rethrow_exception(FailureOf(*failure));
                }
            }
            const auto found = state_->transports.find(id_);
            if (found == state_->transports.end()) {
                return;
            }
            found->second.Registered = registered;
            // Flag and line change under one lock, so no other thread can see a registered,
            // connected device without its line.
            changed = state_->SyncLine(found->second);
        }
        state_->PostChanges(std::move(changed), nullptr);
    }

    std::shared_ptr<SimPhoneLinePlatform::State> state_;
    const std::string id_;
};

// Handle to a line by id. It holds no proof that the line still exists, so dialing and listing
// calls look the id up again and answer ConnectionLost if it has gone.
class SimLine final : public IPhoneLine {
public:
    SimLine(std::shared_ptr<SimPhoneLinePlatform::State> state, Guid id,
            PhoneLineTransport transport, std::string transportId)
        : state_(std::move(state)), id_(id), transport_(transport),
          transportId_(std::move(transportId)) {}

    [[nodiscard]] Guid Id() const override { return id_; }
    [[nodiscard]] PhoneLineTransport Transport() const override { return transport_; }
    [[nodiscard]] std::string TransportDeviceId() const override { return transportId_; }
    Event<>& LineChanged() override { return lineChanged_; }

    void EnableTextReply(bool enable) override {
        std::lock_guard lock(state_->mutex);
        state_->journal.push_back("EnableTextReply " + id_.ToString() + " " +
                                  (enable ? "true" : "false"));
    }

    // Same path as DialWithResultAsync with the task dropped, so the caller learns of a failed
    // dial neither by exception nor by result.
    void Dial(const std::string& number, const std::string& displayName) override {
        (void)DialWithResultAsync(number, displayName);
    }

    // Outcomes are ranked: a queued failure wins, then a missing line, then the status set by
    // SetNextDialResult. A call is created just when none of these stands in the way.
    Task<PhoneLineDialResult> DialWithResultAsync(const std::string& number,
                                                  const std::string& displayName) override {
        TaskCompletionSource<PhoneLineDialResult> done;
        {
            std::lock_guard lock(state_->mutex);
            state_->journal.push_back("Dial " + number + " " + displayName);
        }
        state_->RunOrHold(SimPhoneLineOperation::Dial, [state = state_, id = id_, number,
                                                        displayName, done] {
            std::optional<std::int32_t> failure;
            std::shared_ptr<SimCall> call;
            auto status = PhoneCallOperationStatus::Succeeded;
            {
                std::lock_guard lock(state->mutex);
                failure = state->TakeFailure(SimPhoneLineOperation::Dial);
                // Used up by this dial whatever comes of it, including a queued failure.
                // `nextDialedStatus` is taken further down and only when a call is made, so it
                // waits for the first dial that succeeds.
                status = std::exchange(state->nextDialStatus, PhoneCallOperationStatus::Succeeded);
                if (!state->FindLine(id)) {
                    status = PhoneCallOperationStatus::ConnectionLost;  // the line went
                }
                if (!failure && status == PhoneCallOperationStatus::Succeeded) {
                    // The number is taken under the lock and only on success, so refused dials
                    // leave no gap: after call-1 and a failed dial, the next call is call-2.
                    call = std::make_shared<SimCall>(state,
                                                     "call-" + std::to_string(++state->nextCall));
                    call->status =
                        std::exchange(state->nextDialedStatus, PhoneCallStatus::Dialing);
                    call->audio = PhoneCallAudioDevice::LocalDevice;
                    call->info = {PhoneCallDirection::Outgoing, displayName, true, number,
                                  state->clock->WallNow(), id};
                    state->calls.push_back(call);
                }
            }
            if (failure) {
                state->Post([done, hresult = *failure] { done.SetException(FailureOf(hresult)); });
            } else if (!call) {
                state->Post([done, status] { done.SetResult(PhoneLineDialResult{status, nullptr}); });
            } else {
                // The new call is listed as changed, so its first StatusChanged and
                // CallStateChanged come before the caller gets the call object. A handler that
                // must see this first event has to listen to CallStateChanged.
                state->PostChanges({call}, [done, call] {
                    done.SetResult(PhoneLineDialResult{PhoneCallOperationStatus::Succeeded, call});
                });
            }
        });
        return done.GetTask();
    }

    Task<PhoneCallsResult> GetAllActivePhoneCallsAsync() override {
        TaskCompletionSource<PhoneCallsResult> done;
        {
            std::lock_guard lock(state_->mutex);
            state_->journal.push_back("EnumerateCalls " + id_.ToString());
        }
        state_->RunOrHold(SimPhoneLineOperation::EnumerateCalls, [state = state_, id = id_, done] {
            std::optional<std::int32_t> failure;
            PhoneCallsResult result{PhoneLineOperationStatus::Succeeded, {}};
            {
                std::lock_guard lock(state->mutex);
                failure = state->TakeFailure(SimPhoneLineOperation::EnumerateCalls);
                // One-shot like the dial status: the exchange puts Succeeded back, so the
                // enumeration after this one is normal again.
                result.OperationStatus = std::exchange(state->nextEnumerationStatus,
                                                       PhoneLineOperationStatus::Succeeded);
                if (!state->FindLine(id)) {
                    // A line that has gone overrides the scripted status.
                    result.OperationStatus = PhoneLineOperationStatus::ConnectionLost;
                }
                for (const auto& call : state->calls) {
                    // The status test sits inside the loop, so any status other than Succeeded
                    // comes with an empty list.
                    if (result.OperationStatus == PhoneLineOperationStatus::Succeeded &&
                        call->info.LineId == id && IsLive(call->status)) {
                        result.AllActivePhoneCalls.push_back(call);
                    }
                }
            }
            state->Post([done, failure, result] {
                if (failure) {
                    done.SetException(FailureOf(*failure));
                } else {
                    done.SetResult(result);
                }
            });
        });
        return done.GetTask();
    }

private:
    std::shared_ptr<SimPhoneLinePlatform::State> state_;
    const Guid id_;
    const PhoneLineTransport transport_;
    const std::string transportId_;
    Event<> lineChanged_;
};


// Reports lines as they come and go. It moves from Created to Started to EnumerationCompleted, and
// Stop or Abort takes it to Stopped, from where it can be started again. Changes reach it through
// Notify, which the state calls under the mutex.
class SimLineWatcher final : public IPhoneLineWatcher,
                             public std::enable_shared_from_this<SimLineWatcher> {
public:
    explicit SimLineWatcher(std::shared_ptr<SimPhoneLinePlatform::State> state)
        : state_(std::move(state)) {}

    // Guarded by the state's mutex.
    PhoneLineWatcherStatus status = PhoneLineWatcherStatus::Created;

    [[nodiscard]] PhoneLineWatcherStatus Status() const override {
        std::lock_guard lock(state_->mutex);
        return status;
    }

    void Start() override {
        std::lock_guard lock(state_->mutex);
        // Starting again is allowed only after a stop; a second Start while running throws and
        // leaves the status as it is.
        if (status != PhoneLineWatcherStatus::Created && status != PhoneLineWatcherStatus::Stopped) {
            throw InvalidOperationException("The line watcher is already started.");
        }
        status = PhoneLineWatcherStatus::Started;
        state_->journal.push_back("StartLineWatcher");
        // Snapshot and status change happen under one lock. A line added before it is in the list,
        // and one added later goes through Notify, which sees a started watcher and posts behind
        // this batch, so neither is missed or reported twice.
        const auto lines = state_->AllLines();
        state_->Post([self = shared_from_this(), lines] {
            for (const auto& line : lines) {
                self->added_.Raise(line);
            }
            {
                std::lock_guard lock(self->state_->mutex);
                // A Stop or Abort can come between the post and this point. The status is then no
                // longer Started, so the enumeration is not reported as completed.
                if (self->status != PhoneLineWatcherStatus::Started) {
                    return;
                }
                self->status = PhoneLineWatcherStatus::EnumerationCompleted;
            }
            // Raised after the inner lock is released, so a handler may call Status() or Stop().
            self->completed_.Raise();
        });
    }

    void Stop() override {
        std::lock_guard lock(state_->mutex);
        // Stopping a watcher that was not started or has already stopped does nothing, so Stopped
        // is raised once for each run.
        if (status != PhoneLineWatcherStatus::Started &&
            status != PhoneLineWatcherStatus::EnumerationCompleted) {
            return;
        }
        status = PhoneLineWatcherStatus::Stopped;
        state_->Post([self = shared_from_this()] { self->stopped_.Raise(); });
    }

    // Under the state's mutex: ends a running watcher as the platform does when it fails.
    void Abort() {
        // Same effect as Stop, but without locking, because AbortLineWatchers already holds the
        // mutex. Calling Stop from there would lock it twice.
        if (status != PhoneLineWatcherStatus::Started &&
            status != PhoneLineWatcherStatus::EnumerationCompleted) {
            return;
        }
        status = PhoneLineWatcherStatus::Stopped;
        state_->Post([self = shared_from_this()] { self->stopped_.Raise(); });
    }

    // Under the state's mutex.
    void Notify(const Guid& line, bool added) {
        // Drops changes while the watcher is not running. Lines that came up in the meantime are
        // picked up by the snapshot of the next Start.
        if (status != PhoneLineWatcherStatus::Started &&
            status != PhoneLineWatcherStatus::EnumerationCompleted) {
            return;
        }
        state_->Post([self = shared_from_this(), line, added] {
            (added ? self->added_ : self->removed_).Raise(line);
        });
    }

    Event<const Guid&>& LineAdded() override { return added_; }
    Event<const Guid&>& LineRemoved() override { return removed_; }
    Event<const Guid&>& LineUpdated() override { return updated_; }
    Event<>& EnumerationCompleted() override { return completed_; }
    Event<>& Stopped() override { return stopped_; }

private:
    std::shared_ptr<SimPhoneLinePlatform::State> state_;
    Event<const Guid&> added_;
    Event<const Guid&> removed_;
    Event<const Guid&> updated_;
    Event<> completed_;
    Event<> stopped_;
};

class SimCallStore final : public IPhoneCallStore {
public:
    explicit SimCallStore(std::shared_ptr<SimPhoneLinePlatform::State> state)
        : state_(std::move(state)) {}

    std::shared_ptr<IPhoneLineWatcher> RequestLineWatcher() override {
        std::lock_guard lock(state_->mutex);
        // Scripted refusal set by SetWatcherNull. It is read on each request, so a store handed
        // out earlier obeys it too.
        if (state_->watcherNull) {
            return nullptr;
        }
        auto watcher = std::make_shared<SimLineWatcher>(state_);
        // Watchers whose owners have let go are swept out here, which keeps the list from growing
        // with each request.
        std::erase_if(state_->lineWatchers, [](const auto& weak) { return weak.expired(); });
        state_->lineWatchers.push_back(watcher);
        return watcher;
    }

private:
    std::shared_ptr<SimPhoneLinePlatform::State> state_;
};

}  // namespace

void SimPhoneLinePlatform::AbortLineWatchers() {
    std::lock_guard lock(state_->mutex);
    for (const auto& weak : state_->lineWatchers) {
        // Locking the weak pointer keeps the watcher alive through the call, even if its owner
        // drops it on another thread.
        if (const auto watcher = weak.lock()) {
            watcher->Abort();
        }
    }
}

void SimPhoneLinePlatform::State::NotifyLine(const Guid& line, bool added) {
    for (const auto& weak : lineWatchers) {
        if (const auto watcher = weak.lock()) {
            watcher->Notify(line, added);
        }
    }
}

// The store, or null after SetStoreNull, is settled at the moment of the call. Only the completion
// is posted, so a later SetStoreNull does not alter a request already made.
Task<std::shared_ptr<IPhoneCallStore>> SimPhoneLinePlatform::RequestStoreAsync() {
    TaskCompletionSource<std::shared_ptr<IPhoneCallStore>> done;
    std::shared_ptr<IPhoneCallStore> store;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->storeNull) {
            store = std::make_shared<SimCallStore>(state_);
        }
    }
    state_->Post([done, store] { done.SetResult(store); });
    return done.GetTask();
}

void SimPhoneLinePlatform::SetStoreNull(bool null) {
    std::lock_guard lock(state_->mutex);
    state_->storeNull = null;
}

void SimPhoneLinePlatform::SetWatcherNull(bool null) {
    std::lock_guard lock(state_->mutex);
    state_->watcherNull = null;
}

// Adds a line that stands on its own, without connected or registered flags: it is present at once
// and SyncLine does not take it away. Dialing on it works, while Ring and PlaceFromPhone do not
// choose it.
Guid SimPhoneLinePlatform::AddLine(PhoneLineTransport transport,
                                   const std::string& transportDeviceId) {
    std::lock_guard lock(state_->mutex);
    const auto id = Guid::NewGuid();
    state_->extraLines[id] = {transport, transportDeviceId};
    state_->NotifyLine(id, true);
    return id;
}


// The context and the store are required and throw ArgumentNullException when missing; without a
// clock the default one is used. The state must come from make_shared, as its methods call
// shared_from_this.
std::shared_ptr<SimPhoneLinePlatform> SimPhoneLinePlatform::Create(Options options) {
    if (!options.Context || !options.Store) {
        throw ArgumentNullException("options");
    }
    auto state = std::make_shared<State>();
    state->context = std::move(options.Context);
    state->store = std::move(options.Store);
    state->clock = options.Clock ? std::move(options.Clock) : DefaultClock();
    return std::shared_ptr<SimPhoneLinePlatform>(new SimPhoneLinePlatform(std::move(state)));
}

void SimPhoneLinePlatform::FireTriggerTasksOn(
    const std::shared_ptr<appmodel::BackgroundTaskPlatform>& tasks) {
    // The old relay is destroyed before a new one is built, so two are not attached to this
    // platform at the same time. Passing null just ends the relaying.
    relay_.reset();
    if (tasks) {
        relay_ = std::make_unique<PhoneTriggerRelay>(*this, tasks);
    }
}

SimPhoneLinePlatform::SimPhoneLinePlatform(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

SimPhoneLinePlatform::~SimPhoneLinePlatform() {
    // Ends pending settle waits, whose coroutines own the state. Without this each would keep it
    // alive until its delay ran out and then still connect the device.
    state_->settleCancel.Cancel();
    std::vector<std::shared_ptr<devices::IDeviceWatcher>> watchers;
    {
        std::lock_guard lock(state_->mutex);
        // Moved out under the lock and stopped after it is released, so a handler that is running
        // meanwhile and needs the mutex can finish.
        watchers.swap(state_->linkWatchers);
    }
    for (const auto& watcher : watchers) {
        watcher->Stop();
    }
}

// Creates the device in two places, first in `transports` and then as a record in the store. For
// the first device the id reads "PhoneLineTransport#1-" followed by the container id.
std::string SimPhoneLinePlatform::AddTransportDevice(const Guid& containerId) {
    std::string id;
    {
        std::lock_guard lock(state_->mutex);
        id = "PhoneLineTransport#" + std::to_string(++state_->nextTransport) + "-" +
             containerId.ToString();
        // Starts unconnected, unregistered and without a line or phone, with hands-free on. The
        // store record below states the same unconnected state.
        state_->transports[id] = State::Transport{containerId, false, false, std::nullopt, nullptr, true, Duration{}, 0};
    }
    devices::DeviceRecord record;
    record.Id = id;
    record.Name = "Hands-Free Audio Gateway";
    record.Kind = devices::DeviceInformationKind::DeviceInterface;
    record.Properties.Set(kContainerIdProperty, containerId);
    record.Properties.Set(kTransportConnectedProperty, false);
    // Stored as a 64-bit integer, the same conversion GetDeviceSelector applies to the value it
    // compares with.
    record.Properties.Set(kTransportKindProperty,
                          static_cast<std::int64_t>(PhoneLineTransport::Bluetooth));
    // Added after the map entry exists and outside the lock, so a store watcher that reacts to the
    // new record can already look the device up here.
    state_->store->Add(std::move(record));
    return id;
}

void SimPhoneLinePlatform::SetConnected(const std::string& transportDeviceId, bool connected) {
    state_->SetConnected(transportDeviceId, connected);
}

void SimPhoneLinePlatform::State::SetConnected(const std::string& transportDeviceId,
                                               bool connected) {
    std::vector<std::shared_ptr<SimCall>> changed;
    {
        std::lock_guard lock(mutex);
        const auto found = transports.find(transportDeviceId);
        if (found == transports.end()) {
            // An unknown id is ignored before anything is written, so the store is not touched
            // either.
            return;
        }
        found->second.Connected = connected;
        changed = SyncLine(found->second);
    }
    // The store is updated with the mutex released, so a store handler may call back into this
    // platform. The property is written even when the flag was already at that value.
    devices::DeviceProperties update;
    update.Set(kTransportConnectedProperty, connected);
    (void)store->UpdateProperties(transportDeviceId, update);
    PostChanges(std::move(changed), nullptr);
}

// Works in three steps: read the phone and switch under the lock, ask the phone for its link
// without it, then lock again to compare with the current flag. Called on each change of the
// classic record or the switch; a device without an attached phone is left alone.
void SimPhoneLinePlatform::State::Follow(const std::string& transportDeviceId) {
    std::shared_ptr<bluetooth::sim::SimPhone> phone;
    bool enabled = false;
    {
        std::lock_guard lock(mutex);
        const auto found = transports.find(transportDeviceId);
        if (found == transports.end() || !found->second.Phone) {
            return;
        }
        phone = found->second.Phone;
        enabled = found->second.HandsfreeEnabled;
    }
    // Read outside the lock: the phone has a lock of its own.
    const bool up = enabled && phone->IsLinkUp(bluetooth::BluetoothTransport::Classic);
    bool connected = false;
    int generation = 0;
    Duration settle{};
    {
        std::lock_guard lock(mutex);
        // The entry found in the first lock is still there, because devices are not removed from
        // the map. Connected is read afresh, as it may have changed while the lock was released.
        auto& transport = transports.at(transportDeviceId);
        connected = transport.Connected;
        // Raised before the comparison below, because a short link must cancel its own wait. Link
        // up starts a wait with generation 1; link down makes it 2 and returns at once, since the
        // device was not connected yet. When the first wait ends it finds 2 instead of 1 and gives
        // up.
        generation = ++transport.Generation;
        settle = transport.Settle;
    }
    if (up == connected) {
        return;
    }
    // Drops take effect immediately whatever the settle time, and so does a connection when that
    // time is zero or negative.
    if (!up || settle <= Duration::zero()) {
        SetConnected(transportDeviceId, up);
        return;
    }
    ConnectAfterSettle(shared_from_this(), transportDeviceId, generation, settle);
}

// The parameters are copies because the coroutine goes on after Follow has returned. `self` keeps
// the state alive through the wait.
FireAndForget SimPhoneLinePlatform::State::ConnectAfterSettle(std::shared_ptr<State> self,
                                                              std::string id, int generation,
                                                              Duration settle) {
    try {
        // No lock is held while waiting. Cancelling comes from the platform's destructor and ends
        // the coroutine quietly, with the device left unconnected.
        co_await self->clock->Delay(settle, self->settleCancel.Token());
    } catch (const OperationCanceledException&) {
        co_return;
    }
    {
        std::lock_guard lock(self->mutex);
        // A later change of the link decides instead.
        if (self->transports.at(id).Generation != generation) {
            co_return;
        }
    }
    self->SetConnected(id, true);
}

// Ties a new transport device to a simulated phone: it shares the phone's container and then
// connects and drops with the classic link. A store watcher on the classic record drives Follow,
// so the record must be in the store beforehand.
std::string SimPhoneLinePlatform::AttachPhone(const std::shared_ptr<bluetooth::sim::SimPhone>& phone,
                                              Duration settle) {
    if (!phone) {
        throw ArgumentNullException("phone");
    }
    const auto classicId = phone->DeviceId(bluetooth::BluetoothTransport::Classic);
    // Kept in a local for as long as `container` is used, since that pointer comes from the
    // record's properties.
    const auto record = state_->store->Find(classicId);
    const auto* container =
        record ? record->Properties.FindAs<Guid>(bluetooth::AepProperties::ContainerId) : nullptr;
    // Covers both a missing record and a record without a container id. It throws before the
    // device is added, so a failed attach leaves nothing behind.
    if (container == nullptr) {
        throw InvalidOperationException("The phone has no classic record in the store.");
    }
    const auto id = AddTransportDevice(*container);
    {
        std::lock_guard lock(state_->mutex);
        auto& transport = state_->transports.at(id);
        // Phone and settle time have to be in place before the watcher starts, because Follow
        // returns at once for a device without a phone.
        transport.Phone = phone;
        transport.Settle = settle;
    }
    // The classic record's connected property follows the link.
    auto watcher = state_->store->CreateWatcher("", {bluetooth::AepProperties::IsConnected},
                                                std::nullopt);
    // The state owns the watchers and the watchers own these handlers, so a strong pointer here
    // would close a cycle. Once the state has gone the handlers do nothing.
    const std::weak_ptr<State> weak = state_;
    (void)watcher->Added().Add([weak, classicId, id](const devices::DeviceInformation& device) {
        // The watcher can report other devices of the store as well, so each handler compares the
        // id before it reacts.
        if (const auto state = weak.lock(); state && device.Id() == classicId) {
            state->Follow(id);
        }
    });
    (void)watcher->Updated().Add(
        [weak, classicId, id](const devices::DeviceInformationUpdate& update) {
            if (const auto state = weak.lock(); state && update.Id == classicId) {
                state->Follow(id);
            }
        });
    watcher->Start();
    {
        std::lock_guard lock(state_->mutex);
        state_->linkWatchers.push_back(watcher);
    }
    return id;
}

void SimPhoneLinePlatform::SetHandsfreeEnabled(const std::string& transportDeviceId,
                                               bool enabled) {
    {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->transports.find(transportDeviceId);
        if (found == state_->transports.end()) {
            return;
        }
        found->second.HandsfreeEnabled = enabled;
    }
    // Called with the lock released, because Follow takes it itself. Switching off drops a
    // connected phone at once; switching on with the link up goes through the settle time again.
    state_->Follow(transportDeviceId);
}

// Makes an incoming call on the first transport device line. Without such a line the call still
// rings, but with a default Guid as its line and no IncomingCallNotice.
std::string SimPhoneLinePlatform::Ring(const std::string& number, const std::string& name) {
    std::shared_ptr<SimCall> call;
    bool notice = false;
    {
        std::lock_guard lock(state_->mutex);
        call = std::make_shared<SimCall>(state_, "call-" + std::to_string(++state_->nextCall));
        call->status = PhoneCallStatus::Incoming;
        const auto line = state_->AnyLine();
        call->info = {PhoneCallDirection::Incoming, name, true, number,
                      state_->clock->WallNow(), line.value_or(Guid())};
        // Decided together with the call under the lock. If the line goes before the callback
        // runs, the notice is still raised with the old line id.
        notice = line && state_->LineRegistered(*line);
        state_->calls.push_back(call);
    }
    const auto id = call->CallId();
    const auto lineId = call->info.LineId;
    // The notice is raised after the call's status events, so a listener can already find the call
    // by the id it is given.
    state_->PostChanges({call}, [state = state_, notice, id, lineId] {
        if (notice) {
            state->incomingCallNotice.Raise(id, lineId);
        }
    });
    return id;
}

// Like a dial made on the handset: the call starts as Dialing, its audio stays on the remote
// device, and no journal entry is written. Scripted dial results and failures are not used up by
// it.
std::string SimPhoneLinePlatform::PlaceFromPhone(const std::string& number,
                                                 const std::string& name) {
    std::shared_ptr<SimCall> call;
    {
        std::lock_guard lock(state_->mutex);
        call = std::make_shared<SimCall>(state_, "call-" + std::to_string(++state_->nextCall));
        call->status = PhoneCallStatus::Dialing;
        call->info = {PhoneCallDirection::Outgoing, name, true, number,
                      state_->clock->WallNow(), state_->AnyLine().value_or(Guid())};
        state_->calls.push_back(call);
    }
    state_->PostChanges({call}, nullptr);
    return call->CallId();
}

namespace {

// Applies `change` to the call `id` under the lock and raises what changed.
void PhoneSide(const std::shared_ptr<SimPhoneLinePlatform::State>& state, const std::string& id,
               const std::function<void(SimCall&, std::vector<std::shared_ptr<SimCall>>&)>& change) {
    // Phone-side actions skip the journal, the gates and the failure queue. An unknown id leaves
    // the list empty, so nothing is raised.
    std::vector<std::shared_ptr<SimCall>> changed;
    {
        std::lock_guard lock(state->mutex);
        if (const auto call = state->FindCall(id)) {
            change(*call, changed);
        }
    }
    state->PostChanges(std::move(changed), nullptr);
}

// Moves the call from `from` to `to`.
std::function<void(SimCall&, std::vector<std::shared_ptr<SimCall>>&)> Move(
    std::vector<PhoneCallStatus> from, PhoneCallStatus to) {
    // The status list is moved into the closure, which therefore owns what it needs. A call in
    // another status is left alone without an error, so a late or repeated action has no effect.
    return [from = std::move(from), to](SimCall& call, auto& changed) {
        if (std::find(from.begin(), from.end(), call.status) != from.end()) {
            call.status = to;
            changed.push_back(call.shared_from_this());
        }
    };
}

}  // namespace

void SimPhoneLinePlatform::RemoteAnswer(const std::string& id) {
    PhoneSide(state_, id, Move({PhoneCallStatus::Dialing}, PhoneCallStatus::Talking));
}

void SimPhoneLinePlatform::AnswerOnPhone(const std::string& id, PhoneCallAudioDevice audio) {
    // The raw state pointer is enough here because PhoneSide runs the lambda before it returns,
    // while the platform still owns the state. As with accepting on the PC, other talking calls
    // are put on hold first.
    PhoneSide(state_, id, [state = state_.get(), audio](SimCall& call, auto& changed) {
        if (call.status != PhoneCallStatus::Incoming) {
            return;
        }
        SimCall::HoldTalking(*state, changed);
        call.status = PhoneCallStatus::Talking;
        call.audio = audio;
        changed.push_back(call.shared_from_this());
    });
}

void SimPhoneLinePlatform::RejectOnPhone(const std::string& id) {
    PhoneSide(state_, id, Move({PhoneCallStatus::Incoming}, PhoneCallStatus::Ended));
}

void SimPhoneLinePlatform::RemoteHangUp(const std::string& id) {
    // Lists each live status this code sets, so hanging up works at any stage. A call that is
    // already Ended or Lost keeps that status.
    PhoneSide(state_, id,
              Move({PhoneCallStatus::Incoming, PhoneCallStatus::Dialing, PhoneCallStatus::Talking,
                    PhoneCallStatus::Held},
                   PhoneCallStatus::Ended));
}

void SimPhoneLinePlatform::LoseCall(const std::string& id) {
    // Marks the call Lost by itself, without the flag SyncLine sets. Its line stays, and PC
    // operations on it are judged by status instead of answering ConnectionLost.
    PhoneSide(state_, id,
              Move({PhoneCallStatus::Incoming, PhoneCallStatus::Dialing, PhoneCallStatus::Talking,
                    PhoneCallStatus::Held},
                   PhoneCallStatus::Lost));
}

void SimPhoneLinePlatform::HoldOnPhone(const std::string& id) {
    // Ignores whether hold is supported; that setting restricts HoldAsync and ResumeFromHoldAsync
    // alone.
    PhoneSide(state_, id, Move({PhoneCallStatus::Talking}, PhoneCallStatus::Held));
}

void SimPhoneLinePlatform::ResumeOnPhone(const std::string& id) {
    PhoneSide(state_, id, Move({PhoneCallStatus::Held}, PhoneCallStatus::Talking));
}

namespace {

// Applies `change` to every call under the lock and raises what changed.
void AllCalls(const std::shared_ptr<SimPhoneLinePlatform::State>& state,
              const std::function<void(SimCall&, std::vector<std::shared_ptr<SimCall>>&)>& change) {
    // The whole pass runs under one lock, so other threads see the calls either before or after
    // the change, not halfway through.
    std::vector<std::shared_ptr<SimCall>> changed;
    {
        std::lock_guard lock(state->mutex);
        for (const auto& call : state->calls) {
            change(*call, changed);
        }
    }
    state->PostChanges(std::move(changed), nullptr);
}

}  // namespace

void SimPhoneLinePlatform::SwapOnPhone() {
    // Each call is visited once and judged by its own status, so nothing is swapped back: call-1
    // Talking and call-2 Held become Held and Talking. With a single talking call, that call is
    // simply held.
    AllCalls(state_, [](SimCall& call, auto& changed) {
        if (call.status == PhoneCallStatus::Talking || call.status == PhoneCallStatus::Held) {
            call.status = call.status == PhoneCallStatus::Talking ? PhoneCallStatus::Held
                                                                  : PhoneCallStatus::Talking;
            changed.push_back(call.shared_from_this());
        }
    });
}

void SimPhoneLinePlatform::MergeOnPhone() {
    // Held calls join the talking one, so several can be Talking together afterwards. A later
    // accept puts them all on hold.
    AllCalls(state_, Move({PhoneCallStatus::Held}, PhoneCallStatus::Talking));
}

void SimPhoneLinePlatform::TransferAudio(const std::string& id, PhoneCallAudioDevice device) {
    std::shared_ptr<SimCall> call;
    {
        std::lock_guard lock(state_->mutex);
        call = state_->FindCall(id);
        // Unknown ids, calls that are over and a device already in use all end here, so
        // AudioDeviceChanged stands for a real change.
        if (!call || !IsLive(call->status) || call->audio == device) {
            return;
        }
        call->audio = device;
    }
    state_->Post([call] {
        std::shared_ptr<IPhoneCall> sender = call;
        call->AudioDeviceChanged().Raise(sender);
    });
}

void SimPhoneLinePlatform::SetCallerId(const std::string& id, const std::string& number,
                                       const std::string& name) {
    // Changes the stored info without raising an event. Listeners see the new number and name the
    // next time they ask for the call's info.
    std::lock_guard lock(state_->mutex);
    if (const auto call = state_->FindCall(id)) {
        call->info.PhoneNumber = number;
        call->info.DisplayName = name;
    }
}

void SimPhoneLinePlatform::DismissIncoming(const std::string& id, std::int32_t reason,
                                           const std::string& text) {
    // Number and name are copied under the lock, so a SetCallerId before the callback runs does
    // not alter this notice. The call itself keeps its status: dismissing does not end it.
    std::string number;
    std::string name;
    {
        std::lock_guard lock(state_->mutex);
        const auto call = state_->FindCall(id);
        if (!call) {
            return;
        }
        number = call->info.PhoneNumber;
        name = call->info.DisplayName;
    }
    state_->Post([state = state_, reason, number, name, text] {
        state->dismissed.Raise(reason, number, name, text);
    });
}

std::string SimPhoneLinePlatform::RequestCallOrigin(const std::string& id) {
    std::string number;
    std::string request;
    {
        std::lock_guard lock(state_->mutex);
        const auto call = state_->FindCall(id);
        if (!call) {
            // An unknown call gives an empty id, raises nothing and uses up no request number.
            return {};
        }
        number = call->info.PhoneNumber;
        request = "origin-" + std::to_string(++state_->nextOrigin);
    }
    // The event is posted, while the id is returned directly. The answer is expected through
    // SetCallOrigin, which records it under that id.
    state_->Post([state = state_, request, number] { state->origin.Raise(request, number); });
    return request;
}

void SimPhoneLinePlatform::SetNextDialResult(PhoneCallOperationStatus status,
                                             PhoneCallStatus dialedStatus) {
    std::lock_guard lock(state_->mutex);
    // Both values wait for the next dial on any line. The dialed status matters only if the dial
    // succeeds, as a refused dial makes no call.
    state_->nextDialStatus = status;
    state_->nextDialedStatus = dialedStatus;
}

void SimPhoneLinePlatform::SetNextEnumerationStatus(PhoneLineOperationStatus status) {
    std::lock_guard lock(state_->mutex);
    state_->nextEnumerationStatus = status;
}

std::shared_ptr<SimGate> SimPhoneLinePlatform::PauseNext(SimPhoneLineOperation operation) {
    auto gate = std::make_shared<SimGate>();
    std::lock_guard lock(state_->mutex);
    // Replaces a gate for the same operation that has not been picked up yet; that one then holds
    // nothing. The caller must open the returned gate, or the operation's task stays pending.
    state_->pauseNext[operation] = gate;
    return gate;
}

// Keeps the work until Open, or runs it at once on the calling thread if the gate is already open.
// It runs outside the gate's lock, so the work may use the gate again.
void SimGate::Then(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (!open_) {
            held_.push_back(std::move(work));
            return;
        }
    }
    work();
}

void SimGate::Open() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        // Swapped out so that the work runs without the lock and each item runs once. A second
        // Open finds an empty list, and the gate stays open from then on.
        held.swap(held_);
    }
    for (auto& work : held) {
        work();
    }
}

bool SimGate::IsHolding() const {
    std::lock_guard lock(mutex_);
    // Lets a script wait until the paused operation has reached the gate. It turns false as soon
    // as Open has taken the work, even if that work is still running.
    return !held_.empty();
}

void SimPhoneLinePlatform::SetHoldSupported(const std::string& id, bool supported) {
    std::lock_guard lock(state_->mutex);
    if (const auto call = state_->FindCall(id)) {
        call->info.IsHoldSupported = supported;
    }
}

void SimPhoneLinePlatform::SetAccessStatus(bluetooth::DeviceAccessStatus status) {
    std::lock_guard lock(state_->mutex);
    state_->access = status;
}

void SimPhoneLinePlatform::SetCapabilityStatus(AppCapabilityAccessStatus status) {
    std::lock_guard lock(state_->mutex);
    state_->capability = status;
}

void SimPhoneLinePlatform::SetFromIdFails(bool fails) {
    std::lock_guard lock(state_->mutex);
    state_->fromIdFails = fails;
}

void SimPhoneLinePlatform::FailNext(SimPhoneLineOperation operation, std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    // Stays queued until an operation that takes failures for this slot runs. Taking it removes
    // it, so the following one succeeds again.
    state_->failNext[operation] = hresult;
}

std::vector<std::string> SimPhoneLinePlatform::Journal() const {
    std::lock_guard lock(state_->mutex);
    return state_->journal;
}

std::vector<Guid> SimPhoneLinePlatform::Lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->AllLines();
}

std::string SimPhoneLinePlatform::GetDeviceSelector(PhoneLineTransport transport) const {
    // Builds a property test of the form name, ":=", number. The number must be written as
    // AddTransportDevice stores it for the records to match.
    return std::string(kTransportKindProperty) + ":=" +
           std::to_string(static_cast<std::int64_t>(transport));
}

std::shared_ptr<IPhoneLineTransportDevice> SimPhoneLinePlatform::TransportDeviceFromId(
    const std::string& id) {
    std::lock_guard lock(state_->mutex);
    // Null stands both for an unknown device and for the failure switched on by SetFromIdFails, so
    // the caller can't tell them apart.
    if (state_->fromIdFails || !state_->transports.contains(id)) {
        return nullptr;
    }
    return std::make_shared<SimTransportDevice>(state_, id);
}

Task<std::shared_ptr<IPhoneLine>> SimPhoneLinePlatform::PhoneLineFromIdAsync(Guid id) {
    TaskCompletionSource<std::shared_ptr<IPhoneLine>> done;
    std::shared_ptr<IPhoneLine> line;
    {
        std::lock_guard lock(state_->mutex);
        // Looked up during the call; an unknown line completes the task with null instead of
        // failing it. Each request makes a new handle, so handlers added to one handle's
        // LineChanged are not shared with another.
        if (const auto found = state_->FindLine(id)) {
            line = std::make_shared<SimLine>(state_, id, found->first, found->second);
        }
    }
    state_->Post([done, line] { done.SetResult(line); });
    return done.GetTask();
}

std::shared_ptr<IPhoneCall> SimPhoneLinePlatform::PhoneCallFromId(const std::string& id) {
    std::lock_guard lock(state_->mutex);
    // Returns the stored object itself, so events subscribed through it are the ones raised later.
    // Calls that are over are still found, and an unknown id gives null.
    return state_->FindCall(id);
}

AppCapabilityAccessStatus SimPhoneLinePlatform::CheckAppCapability(const std::string& capability) {
    std::lock_guard lock(state_->mutex);
    // The capability name goes into the journal and has no part in the answer, which is the same
    // for each name.
    state_->journal.push_back("CheckAccess " + capability);
    return state_->capability;
}

Event<>& SimPhoneLinePlatform::CallStateChanged() {
    return state_->callStateChanged;
}

bool SimPhoneLinePlatform::IsCallIncoming() const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->calls.begin(), state_->calls.end(), [](const auto& call) {
        // Reads the field instead of calling Status(), which would lock the mutex already held
        // here.
        return call->status == PhoneCallStatus::Incoming;
    });
}

bool SimPhoneLinePlatform::IsCallActive() const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->calls.begin(), state_->calls.end(), [](const auto& call) {
        // A ringing call does not count as active, so with a single incoming call IsCallIncoming
        // is true and this is false.
        return call->status == PhoneCallStatus::Dialing ||
               call->status == PhoneCallStatus::Talking || call->status == PhoneCallStatus::Held;
    });
}

Event<const std::string&, const Guid&>& SimPhoneLinePlatform::IncomingCallNotice() {
    return state_->incomingCallNotice;
}

Event<std::int32_t, const std::string&, const std::string&, const std::string&>&
SimPhoneLinePlatform::CallDismissedNotice() {
    return state_->dismissed;
}

Event<const std::string&, const std::string&>& SimPhoneLinePlatform::CallOriginNotice() {
    return state_->origin;
}

void SimPhoneLinePlatform::SetCallOrigin(const std::string& requestId,
                                         const PhoneCallOrigin& origin) {
    std::lock_guard lock(state_->mutex);
    // The request id is recorded as given, without a check that RequestCallOrigin issued it.
    // Answering the same request twice leaves two records, in order of arrival.
    state_->journal.push_back("SetCallOrigin " + requestId);
    state_->callOrigins.push_back({requestId, origin});
}

std::vector<SimPhoneLinePlatform::CallOriginRecord> SimPhoneLinePlatform::CallOrigins() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, so the caller can go through it without the lock while new records come in.
    return state_->callOrigins;
}

}  // namespace plat::phoneline::sim
