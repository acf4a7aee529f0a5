#include "plat/phoneline/PhoneTriggerRelay.h"

#include "plat/phoneline/PhoneTrigger.h"

namespace plat::phoneline {
namespace {

void Fire(const std::weak_ptr<appmodel::BackgroundTaskPlatform>& weak, PhoneTriggerType type,
          std::shared_ptr<const appmodel::IBackgroundTriggerDetails> details) {
    if (const auto tasks = weak.lock()) {
        tasks->FireDescribedTrigger(PhoneTrigger::KindNameOf(type), std::move(details));
    }
}

}  // namespace

PhoneTriggerRelay::PhoneTriggerRelay(IPhoneLinePlatform& lines,
                                     std::weak_ptr<appmodel::BackgroundTaskPlatform> tasks)
    : incoming_(lines.IncomingCallNotice(),
                [tasks](const std::string& callId, const Guid& lineId) {
                    Fire(tasks, PhoneTriggerType::IncomingCallNotification,
                         std::make_shared<PhoneIncomingCallNotificationTriggerDetails>(callId,
                                                                                       lineId));
                }),
      dismissed_(lines.CallDismissedNotice(),
                 [tasks](std::int32_t reason, const std::string& number, const std::string& name,
                         const std::string& text) {
                     Fire(tasks, PhoneTriggerType::IncomingCallDismissed,
                          std::make_shared<PhoneIncomingCallDismissedTriggerDetails>(
                              static_cast<PhoneIncomingCallDismissedReason>(reason), name, number,
                              text));
                 }),
      origin_(lines.CallOriginNotice(),
              [tasks](const std::string& requestId, const std::string& number) {
                  Fire(tasks, PhoneTriggerType::CallOriginDataRequest,
                       std::make_shared<PhoneCallOriginDataRequestTriggerDetails>(requestId,
                                                                                  number));
              }) {}

}  // namespace plat::phoneline
