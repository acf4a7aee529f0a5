#pragma once

// The notification triggers: a push notification arriving on the app's channel, and the user
// acting on one of the app's toasts (a button or the toast itself). Both carry no settings of
// their own; each is a trigger kind of its own in the registrations document. On Linux only
// the platform's test control FireDescribedTrigger fires them.

#include <string>

#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTriggers.h"

namespace plat::appmodel {

class PushNotificationTrigger final : public IDescribedTrigger {
public:
    static constexpr auto kKindName = "pushNotification";

    [[nodiscard]] std::string KindName() const override { return kKindName; }
    [[nodiscard]] ValueSet Fields() const override { return {}; }
};

class ToastNotificationActionTrigger final : public IDescribedTrigger {
public:
    static constexpr auto kKindName = "toastNotificationAction";

    [[nodiscard]] std::string KindName() const override { return kKindName; }
    [[nodiscard]] ValueSet Fields() const override { return {}; }
};

}  // namespace plat::appmodel
