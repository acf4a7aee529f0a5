#pragma once

// The background task of the phone-call triggers: an incoming call, a ringing call dismissed
// (with a text reply, or otherwise) and the platform's question who is calling. Each trigger
// is handed to hands-free calling (DadAV::IPhoneTriggerConsumer, resolved from the process's
// container at every use) on the Bluetooth thread. For a caller-identity request the task waits
// up to kCallerInfoTimeout on its clock for the phone's answer (the consumer's
// CallerInfoReceived) and hands it to the platform as the call's origin.
//
// One instance per activation: Run once. The deferral is completed only after the work posted
// to the Bluetooth thread has finished (the task's host may end as soon as it is), on every
// path, and by a cancellation when one came first.
//
// Threads: Run on the activation's thread; the trigger work continues on the thread pool and
// the Bluetooth thread; caller details arrive on the hands-free thread. The call list is read
// and written only under the task's AsyncLock. Own it by a std::shared_ptr (its work holds it).

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "Common/Tasks/AsyncLock.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/phoneline/PhoneTrigger.h"

namespace BackgroundWork::Tasks {

class PhoneTask final : public std::enable_shared_from_this<PhoneTask> {
public:
    static constexpr std::chrono::milliseconds kCallerInfoTimeout{10000};
    // The caller details' keys.
    static constexpr std::string_view kIdKey = "id";
    static constexpr std::string_view kNameKey = "name";
    static constexpr std::string_view kTypeKey = "type";
    static constexpr std::string_view kPhotoKey = "pathPhoto";

    explicit PhoneTask(std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    // The entry point: subscribes to the cancellation, takes the deferral and starts the
    // trigger's handler; returns at once.
    void Run(const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance);

    // The trigger handlers; each ends by completing the deferral and never fails.
    plat::Task<void> OnCallIncoming(
        std::shared_ptr<const plat::phoneline::PhoneIncomingCallNotificationTriggerDetails> details);
    plat::Task<void> OnCallDismissed(
        std::shared_ptr<const plat::phoneline::PhoneIncomingCallDismissedTriggerDetails> details);
    plat::Task<void> OnCallOriginDataRequest(
        std::shared_ptr<const plat::phoneline::PhoneCallOriginDataRequestTriggerDetails> details);

    // The phone's caller details for a pending request; logged and dropped when the request is
    // unknown, incomplete details cancel it.
    plat::Task<void> HandsfreeSvc_CallerInfoReceived(plat::ValueSet info);

    void OnCanceled(const plat::appmodel::IBackgroundTaskInstance& sender,
                    plat::appmodel::BackgroundTaskCancellationReason reason);

    // Requests waiting for caller details (tests).
    [[nodiscard]] plat::Task<std::size_t> PendingRequestCount();

private:
    class CallerInfoSubscription;

    void CompleteDeferral();
    [[nodiscard]] static bool IsCallPresent();
    // Steps 3 to 8 of a caller-identity request: waits for the details and sets the origin.
    plat::Task<void> ObtainAndSetCallOrigin(std::string requestId, std::string phoneNumber);
    plat::Task<void> RemoveRequest(std::string requestId);

    const std::shared_ptr<plat::IClock> clock_;
    plat::AtomicSharedPtr<plat::appmodel::BackgroundTaskDeferral> _deferral;
    Brindlewave::Tasks::AsyncLock _mutex;
    std::map<std::string, plat::TaskCompletionSource<plat::ValueSet>> _callerInfoTaskCompletions;
};

}  // namespace BackgroundWork::Tasks
