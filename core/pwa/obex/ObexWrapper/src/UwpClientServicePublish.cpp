#include "ObexWrapper/UwpClientServicePublish.h"

#include "Common/Logging/Logger.h"
#include "ObexWrapper/BackgroundTasks/SdpAdvertiseTask.h"
#include "ObexWrapper/Utils.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/bluetooth/RfcommConnectionTrigger.h"

namespace ObexWrapper {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

constexpr auto kWaitForTaskEnd = std::chrono::milliseconds(1000);

std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> PlatformOr(
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform) {
    return platform ? std::move(platform) : plat::appmodel::BackgroundTaskPlatform::Default();
}

}  // namespace

plat::Task<bool> Utils::UnregisterTaskWait(
    std::string taskName, std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform,
    std::shared_ptr<plat::IClock> clock) {
    platform = PlatformOr(std::move(platform));
    if (!clock) clock = plat::DefaultClock();
    Logger::Log("taskName=" + taskName);
    plat::TaskCompletionSource<bool> ended(plat::TaskCreationOptions::RunContinuationsAsynchronously);
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> found;
    for (const auto& registration : platform->AllTasks()) {
        if (registration->Name() == taskName) {
            found = registration;
            break;
        }
    }
    plat::EventToken token;
    if (found) {
        Logger::Log("task found : " + taskName);
        // Subscribed first: an instance may end inside Unregister.
        token = found->Completed().Add(
            [ended, taskName](const plat::appmodel::BackgroundTaskRegistration&,
                              const plat::appmodel::BackgroundTaskCompletedEventArgs&) {
                Logger::Log("unregister task completed: " + taskName);
                (void)ended.TrySetResult(true);
            });
        found->Unregister(true);
    } else {
        Logger::Log("unregister task was not found: " + taskName);
        (void)ended.TrySetResult(true);
    }
    Logger::Log("before waiting for task to end: " + taskName);
    auto timer = clock->CreateTimer([ended] { (void)ended.TrySetResult(false); }, kWaitForTaskEnd);
    const bool finished = co_await ended.GetTask().ConfigureAwait(false);
    timer->Stop();
    if (found) found->Completed().Remove(token);
    Logger::Log("after waiting for task to end" + taskName +
                " finished: " + (finished ? "True" : "False"));
    co_return finished;
}

plat::Task<bool> UwpClientServicePublish::Publish(
    std::optional<Bytes> sdp, std::uint32_t uuid,
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform,
    std::shared_ptr<plat::IClock> clock) {
    platform = PlatformOr(std::move(platform));
    std::string failure;
    try {
        (void)co_await Utils::UnregisterTaskWait(TASK_NAME, platform, clock).ConfigureAwait(false);
        if (!sdp) throw plat::ArgumentNullException("Value cannot be null. (Parameter 'source')");
        auto trigger = std::make_shared<plat::bluetooth::RfcommConnectionTrigger>();
        trigger->InboundConnection().LocalServiceId =
            plat::bluetooth::RfcommServiceId::FromShortId(uuid);
        trigger->InboundConnection().SdpRecord = *sdp;
        Logger::Log("Registering background service for service publishing");
        plat::appmodel::BackgroundTaskBuilder builder(platform);
        builder.Name(TASK_NAME);
        builder.TaskEntryPoint(kEntryPoint);
        builder.SetTrigger(trigger);
        if (!builder.Register()) {
            throw plat::InvalidOperationException("the platform declined the registration");
        }
        co_return true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    Logger::Log(level_enum::err,
                "Background task for service publishing not registered. " + failure);
    co_return false;
}

plat::Task<void> UwpClientServicePublish::Unpublish(
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform,
    std::shared_ptr<plat::IClock> clock) {
    (void)co_await Utils::UnregisterTaskWait(TASK_NAME, std::move(platform), std::move(clock))
        .ConfigureAwait(false);
}

namespace BackgroundTasks {

std::shared_ptr<SdpAdvertiseTask> SdpAdvertiseTask::Create() {
    return std::make_shared<SdpAdvertiseTask>(Passkey{});
}

void SdpAdvertiseTask::Run(
    const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance) {
    Logger::LogFunction();
    {
        std::lock_guard lock(_mutex);
        _deferral = taskInstance->GetDeferral();
    }
    // The instance keeps the task alive until its cancellation released the deferral.
    taskInstance->Canceled().Add(
        [self = shared_from_this()](const plat::appmodel::IBackgroundTaskInstance&,
                                    plat::appmodel::BackgroundTaskCancellationReason) {
            self->OnCanceled();
        });
}

void SdpAdvertiseTask::OnCanceled() {
    Logger::LogFunction();
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral;
    {
        std::lock_guard lock(_mutex);
        deferral = std::exchange(_deferral, nullptr);
    }
    if (deferral) deferral->Complete();
}

}  // namespace BackgroundTasks

}  // namespace ObexWrapper
