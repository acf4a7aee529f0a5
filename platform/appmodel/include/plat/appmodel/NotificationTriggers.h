#pragma once

// The notification triggers: a push notification arriving on the app's channel, and the user
// acting on one of the app's toasts (a button or the toast itself). Both carry no settings of
// their own; each is a trigger kind of its own in the registrations document. On Linux only
// the platform's test control FireDescribedTrigger fires them.

#include <string>
#include <utility>

#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/notifications/RawNotification.h"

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

// What a push-notification task is started with: the raw push.
class RawNotificationTriggerDetails final : public IBackgroundTriggerDetails {
public:
    explicit RawNotificationTriggerDetails(notifications::RawNotification notification)
        : notification_(std::move(notification)) {}
    [[nodiscard]] const notifications::RawNotification& Notification() const noexcept { return notification_; }

private:
    notifications::RawNotification notification_;
};

// What a toast-action task is started with: the toast's argument and what the user entered.
class ToastNotificationActionTriggerDetail final : public IBackgroundTriggerDetails {
public:
    ToastNotificationActionTriggerDetail(std::string argument, ValueSet userInput)
        : argument_(std::move(argument)), userInput_(std::move(userInput)) {}
    [[nodiscard]] const std::string& Argument() const noexcept { return argument_; }
    [[nodiscard]] const ValueSet& UserInput() const noexcept { return userInput_; }

private:
    std::string argument_;
    ValueSet userInput_;
};

}  // namespace plat::appmodel
