/*
 * Handles one background activation raised by a phone call: Run picks a coroutine by the type of
 * the trigger details, and that coroutine completes the deferral when it ends. Incoming and
 * dismissed calls are one-way deliveries, posted through BtThreading to the hands-free consumer. A
 * call origin request also waits for an answer: it stores a completion source under its request
 * id, posts the lookup, and resumes when the consumer raises details with that id or when the
 * timeout ends. The asking and the answering coroutine share the table of waiting requests, which
 * is reached through _mutex.
 */
#include "BackgroundWork/Tasks/PhoneTask.h"

#include <unistd.h>

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "plat/Cancellation.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"
#include "plat/phoneline/PhoneCallOrigin.h"
#include "plat/storage/StorageItems.h"

namespace BackgroundWork::Tasks {
namespace {

using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Bluetooth::Threading::BtWork;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::ValueSet;
using namespace plat::phoneline;

constexpr std::string_view kNoCall = "No indication of active or incoming call, so ignoring";
constexpr const char* kOriginMember = "OnCallOriginDataRequest";
constexpr const char* kReplyMember = "HandsfreeSvc_CallerInfoReceived";

std::shared_ptr<DadAV::IPhoneTriggerConsumer> Consumer() {
    return Brindlewave::DI::ClassContainer::Resolve<DadAV::IPhoneTriggerConsumer>();
}

// The posted steps, one coroutine each, so that nothing they use lives in a lambda's captures.
plat::Task<void> DeliverIncomingCall(std::string callId) {
    Consumer()->OnIncomingCall(callId);
    co_return;
}

// The consumer reads by position: element 0 is the phone number, element 1 the display name.
plat::Task<void> DeliverDismissedWithMessage(std::vector<std::string> numberThenName) {
    Consumer()->OnDismissedWithMessageCall(numberThenName);
    co_return;
}

// Element 0 is the request id, element 1 the phone number. The id has to come back under kIdKey,
// or the answer cannot be matched to its request.
plat::Task<void> DeliverCallerLookup(std::vector<std::string> requestThenNumber) {
    Consumer()->OnNewCall(requestThenNumber);
    co_return;
}

// The delay as a caller-details task that always ends: empty details when it ran out.
plat::Task<ValueSet> EmptyAfter(plat::Task<void> delay) {
    try {
        // The delay is canceled when the answer wins the race; the handler turns that into a
        // normal end, so the losing task does not end as canceled.
        co_await delay.ConfigureAwait(false);
    } catch (const plat::OperationCanceledException&) {
    }
    co_return ValueSet{};
}

// A caller detail's text; none when the key is absent. A detail that is not text is refused.
std::optional<std::string> Detail(const ValueSet& info, std::string_view key) {
    const auto* value = info.Find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto* text = value->TryGet<std::string>();
    // The throw ends in the handler of ObtainAndSetCallOrigin, so a name, type or photo of another
    // kind means that no origin is set.
    if (text == nullptr) {
        throw plat::FormatException("The caller detail \"" + std::string(key) + "\" is not text.");
    }
    return *text;
}

// For the private log: the detail's text, "" when absent or not text.
std::string DetailForLog(const ValueSet& info, std::string_view key) {
    // Unlike Detail this does not throw on a value of another type: it runs before the source is
    // completed, and a throw there would leave the request waiting for its timeout.
    const auto* value = info.Find(key);
    const auto* text = value != nullptr ? value->TryGet<std::string>() : nullptr;
    return text != nullptr ? *text : std::string();
}

// Call it from inside a catch block; std::current_exception is null elsewhere.
void LogFailure(std::string_view prefix, const char* member) {
    Logger::Log(level_enum::err, std::string(prefix) + ExceptionUtils::ToStringNoStack(std::current_exception()),
                member);
}

}  // namespace

// Listens to the consumer's caller details for as long as a request waits; the same consumer
// object is unsubscribed that was subscribed.
class PhoneTask::CallerInfoSubscription {
public:
    // The handler holds a weak pointer, so a subscription does not keep the task alive. The
    // details are handed to a coroutine that takes them by value, because the event's reference
    // need not outlive the handler.
    explicit CallerInfoSubscription(const std::weak_ptr<PhoneTask>& task)
        : consumer_(Consumer()),
          registration_(consumer_->CallerInfoReceived(), [task](const ValueSet& info) {
              if (const auto self = task.lock()) {
                  plat::Detach(self->HandsfreeSvc_CallerInfoReceived(info));
              }
          }) {}

private:
    // Declared before registration_ on purpose: it is initialized first, since the registration
    // needs it, and destroyed last, so the consumer still exists while the registration ends.
    std::shared_ptr<DadAV::IPhoneTriggerConsumer> consumer_;
    plat::EventRegistration<const ValueSet&> registration_;
};

PhoneTask::PhoneTask(std::shared_ptr<plat::IClock> clock) : clock_(std::move(clock)) {
    // The member is tested, not the parameter, which is empty after the move.
    if (!clock_) {
        throw plat::ArgumentNullException("clock");
    }
}

// The task must be owned by a shared_ptr, since the coroutines call shared_from_this, which throws
// std::bad_weak_ptr otherwise. Run does not wait for them: completing the deferral, not returning
// from Run, marks the end of the work.
void PhoneTask::Run(const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance) {
    const std::weak_ptr<PhoneTask> weak = weak_from_this();
    (void)taskInstance->Canceled().Add(
        [weak](const plat::appmodel::IBackgroundTaskInstance& sender,
               plat::appmodel::BackgroundTaskCancellationReason reason) {
            if (const auto self = weak.lock()) {
                self->OnCanceled(sender, reason);
            }
        });
    // Stored before a coroutine starts, because one may finish without suspending, and
    // CompleteDeferral does nothing while _deferral is empty.
    _deferral.store(taskInstance->GetDeferral());
    const auto registration = taskInstance->Task();
    Logger::Log(fmt::format("PID={0}, {1} popped", ::getpid(), registration ? registration->Name() : ""), "Run");

    const auto details = taskInstance->TriggerDetails();
    // Null details fail the three casts as well and end in the last branch.
    if (auto origin = std::dynamic_pointer_cast<const PhoneCallOriginDataRequestTriggerDetails>(details)) {
        plat::Detach(OnCallOriginDataRequest(std::move(origin)));
    } else if (auto dismissed = std::dynamic_pointer_cast<const PhoneIncomingCallDismissedTriggerDetails>(details)) {
        plat::Detach(OnCallDismissed(std::move(dismissed)));
    } else if (auto incoming =
                   std::dynamic_pointer_cast<const PhoneIncomingCallNotificationTriggerDetails>(details)) {
        plat::Detach(OnCallIncoming(std::move(incoming)));
    } else {
        Logger::Log("Task trigger unknown", "Run");
        // No coroutine was started that could complete the deferral later.
        CompleteDeferral();
    }
}

plat::Task<void> PhoneTask::OnCallIncoming(std::shared_ptr<const PhoneIncomingCallNotificationTriggerDetails> details) {
    // Keeps the task alive across the await; Run detaches the coroutine, and _deferral, a member,
    // is needed afterwards.
    const auto self = shared_from_this();
    Logger::Log(fmt::format("CallId={0}, LineId={1}", details->CallId(), details->LineId().ToString()),
                "OnCallIncoming");
    try {
        const BtWork<void> deliver = [callId = details->CallId()] { return DeliverIncomingCall(callId); };
        co_await BtThreading::PostAsync(deliver);
    } catch (...) {
        LogFailure("The incoming call did not reach hands-free calling: ", "OnCallIncoming");
    }
    // Outside the try, so a failed delivery completes the deferral too.
    CompleteDeferral();
}

plat::Task<void> PhoneTask::OnCallDismissed(std::shared_ptr<const PhoneIncomingCallDismissedTriggerDetails> details) {
    const auto self = shared_from_this();
    const auto reason = details->Reason();
    Logger::Log(fmt::format("Reason={0}", ToString(reason)), "OnCallDismissed");
    Logger::LogPrivate("Name=" + details->DisplayName() + ", Number=" + details->PhoneNumber() +
                           ", Message=" + details->TextReplyMessage(),
                       "OnCallDismissed");
    // Other reasons are only logged; the consumer hears of a dismissal when the user chose to
    // answer with a text.
    if (reason == PhoneIncomingCallDismissedReason::TextReply) {
        try {
            const BtWork<void> deliver = [args = std::vector<std::string>{details->PhoneNumber(),
                                                                          details->DisplayName()}] {
                return DeliverDismissedWithMessage(args);
            };
            co_await BtThreading::PostAsync(deliver);
        } catch (...) {
            LogFailure("The dismissed call did not reach hands-free calling: ", "OnCallDismissed");
        }
    }
    CompleteDeferral();
}

// Order matters here: subscribe, look up, remove the request from the table, unsubscribe, complete
// the deferral. Failures at the first three steps are logged and do not stop the deferral from
// completing.
plat::Task<void> PhoneTask::OnCallOriginDataRequest(
    std::shared_ptr<const PhoneCallOriginDataRequestTriggerDetails> details) {
    const auto self = shared_from_this();
    const std::string requestId = details->RequestId();
    {
        // Subscribed before the lookup is posted, so that no answer can pass unheard.
        std::unique_ptr<CallerInfoSubscription> subscription;
        // Stays true when subscribing or the lookup throws, so removal is tried even if the id was
        // never stored; that costs a log line. It turns false only where no call was present and
        // nothing can have been listed.
        bool listed = true;
        try {
            subscription = std::make_unique<CallerInfoSubscription>(weak_from_this());
            if (IsCallPresent()) {
                co_await ObtainAndSetCallOrigin(requestId, details->PhoneNumber());
            } else {
                Logger::Log(kNoCall, kOriginMember);
                listed = false;
            }
        } catch (...) {
            LogFailure("Unable to set call origin, error: ", kOriginMember);
        }
        if (listed) {
            try {
                // Placed after the handler because C++ does not allow co_await inside a catch
                // block. Its own try keeps a failed removal from skipping CompleteDeferral.
                co_await RemoveRequest(requestId);
            } catch (...) {
                LogFailure("Unable to set call origin, error: ", kOriginMember);
            }
        }
    }
    CompleteDeferral();
}

plat::Task<void> PhoneTask::ObtainAndSetCallOrigin(std::string requestId, std::string phoneNumber) {
    try {
        Logger::Log("call id = " + requestId, kOriginMember);
        Logger::LogPrivate("phone number = " + phoneNumber, kOriginMember);
        // Copies of the source share one state: the copy in the table completes the task taken
        // from this one.
        plat::TaskCompletionSource<ValueSet> source;
        // A request id that is already listed gets its source replaced, so an answer goes to the
        // newest request.
        const auto list = [this, requestId, source] { _callerInfoTaskCompletions.insert_or_assign(requestId, source); };
        co_await _mutex.InvokeLocked(list, kOriginMember);

        // The wait starts before the lookup goes out: the answer may come at once.
        plat::CancellationTokenSource stopDelay;
        const auto answer = source.GetTask();
        auto timeout = EmptyAfter(clock_->Delay(kCallerInfoTimeout, stopDelay.Token()));
        const BtWork<void> lookup = [args = std::vector<std::string>{requestId, phoneNumber}] {
            return DeliverCallerLookup(args);
        };
        // Not awaited, since the answer does not come back from this call but through the
        // CallerInfoReceived event.
        BtThreading::Post(lookup);
        // The delay is wrapped as a ValueSet task so that both contenders have the type this
        // vector needs. The winner's value is dropped; the answer task itself is asked below, so
        // an answer that arrives just after the timeout still counts.
        auto first = plat::WhenAny(std::vector<plat::Task<ValueSet>>{answer, timeout});
        (void)co_await first;
        // Ends the timer when the answer came first.
        stopDelay.Cancel();

        // Only a timeout gets here with the answer open. No origin is set, and the caller then
        // removes the entry from the table.
        if (!answer.IsCompleted()) {
            Logger::Log("Obtaining caller info task was not completed", kOriginMember);
            Logger::Log(fmt::format("Details not obtained after {0} ms", kCallerInfoTimeout.count()), kOriginMember);
            co_return;
        }
        Logger::Log("Got caller info for call " + requestId, kOriginMember);
        // Checked a second time because the call may have ended during the wait.
        if (!IsCallPresent()) {
            Logger::Log(kNoCall, kOriginMember);
            co_return;
        }
        // An answer canceled for missing keys also counts as completed; it throws here and is
        // logged by the handler below.
        const ValueSet info = co_await answer;
        const auto type = Detail(info, kTypeKey);
        PhoneCallOrigin origin;
        // Name "Office" with type "work" gives "Office (work)"; with an empty or absent type it
        // stays "Office". An absent name counts as empty, so type "work" alone gives " (work)".
        origin.DisplayName = Detail(info, kNameKey).value_or("");
        if (type && !type->empty()) {
            origin.DisplayName += " (" + *type + ")";
        }
        // An absent or empty photo leaves the picture unset. If loading the file throws,
        // SetCallOrigin is not reached and the name is not set either.
        if (const auto photo = Detail(info, kPhotoKey); photo && !photo->empty()) {
            origin.DisplayPicture = co_await plat::storage::StorageFile::GetFileFromApplicationUriAsync(*photo);
        }
        PhoneCallOriginManager::SetCallOrigin(requestId, origin);
        Logger::Log("Call origin set", kOriginMember);
        Logger::LogPrivate("Display name should be " + origin.DisplayName, kOriginMember);
    } catch (...) {
        LogFailure("Unable to set call origin, error: ", kOriginMember);
    }
}

plat::Task<void> PhoneTask::RemoveRequest(std::string requestId) {
    const auto remove = [this, requestId] {
        Logger::Log("Removing id " + requestId + " from call list", kOriginMember);
        // Zero means the id was not in the table, for instance because the request failed before
        // it was stored; that is logged and is no error.
        const bool removed = _callerInfoTaskCompletions.erase(requestId) != 0;
        Logger::Log("Call id " + requestId + " was " + (removed ? "" : "not ") + "removed", kOriginMember);
    };
    co_await _mutex.InvokeLocked(remove, kOriginMember);
}

// Matches an answer to its waiting request by id and completes that request's source. The details
// are taken by value, so they live in the coroutine across the lock.
plat::Task<void> PhoneTask::HandsfreeSvc_CallerInfoReceived(ValueSet info) {
    const auto self = shared_from_this();
    const auto* idValue = info.Find(kIdKey);
    const auto* id = idValue != nullptr ? idValue->TryGet<std::string>() : nullptr;
    // An id that is not text is treated like a missing one.
    if (id == nullptr) {
        Logger::Log("missing id", kReplyMember);
        co_return;
    }
    // Copied because id points into info, which is moved into the result below.
    const std::string requestId = *id;
    std::optional<plat::TaskCompletionSource<ValueSet>> source;
    const auto find = [this, &requestId, &source] {
        const auto found = _callerInfoTaskCompletions.find(requestId);
        // The answer may belong to a request that has already timed out and been removed.
        if (found == _callerInfoTaskCompletions.end()) {
            Logger::Log("id " + requestId + " does not exist in call list", kReplyMember);
            return;
        }
        // The copy stays usable after the lock is released, even if the entry is erased meanwhile.
        source = found->second;
    };
    co_await _mutex.InvokeLocked(find, kReplyMember);
    if (!source) {
        co_return;
    }
    // Completed outside the lock: the waiting request takes the lock again when it resumes.
    if (info.Find(kNameKey) != nullptr && info.Find(kTypeKey) != nullptr && info.Find(kPhotoKey) != nullptr) {
        Logger::LogPrivate(fmt::format("Got caller info: {0}, {1}, {2}, {3}", requestId, DetailForLog(info, kNameKey),
                                       DetailForLog(info, kTypeKey), DetailForLog(info, kPhotoKey)),
                           kReplyMember);
        // Logged first, because the move empties info. False means that an earlier answer had
        // already completed the source.
        if (!source->TrySetResult(std::move(info))) {
            Logger::Log("Too late", kReplyMember);
        }
    } else {
        Logger::Log("missing keys. Canceling task for call id " + requestId, kReplyMember);
        // Canceling wakes the waiting request at once instead of letting it run into its timeout.
        if (!source->TrySetCanceled()) {
            Logger::Log("Too late", kReplyMember);
        }
    }
}

// Does not stop a coroutine in progress: that one runs on and reaches CompleteDeferral itself as
// well.
void PhoneTask::OnCanceled(const plat::appmodel::IBackgroundTaskInstance&,
                           plat::appmodel::BackgroundTaskCancellationReason reason) {
    Logger::Log(fmt::format("PhoneTask.OnCancel, task {0}", plat::appmodel::ToString(reason)), "OnCanceled");
    CompleteDeferral();
}

plat::Task<std::size_t> PhoneTask::PendingRequestCount() {
    const auto self = shared_from_this();
    // Counted under the lock that also covers inserting and erasing, so the size is not read in
    // the middle of a change.
    const auto count = [this] { return _callerInfoTaskCompletions.size(); };
    co_return co_await _mutex.InvokeWithResultLocked(count, std::size_t{0}, "PendingRequestCount");
}

void PhoneTask::CompleteDeferral() {
    // Loaded once into a local, so the pointer tested is the pointer used. It is empty until Run
    // has stored a deferral.
    if (const auto deferral = _deferral.load()) {
        deferral->Complete();
    }
}

bool PhoneTask::IsCallPresent() {
    return PhoneCallManager::IsCallIncoming() || PhoneCallManager::IsCallActive();
}

}  // namespace BackgroundWork::Tasks
