#include "BackgroundWork/Tasks/AppServiceTask.h"

#include <exception>
#include <utility>

#include "BackgroundWork/AppService/IDesktopAppServiceStarter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Logging/LoggingUtils.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServiceError.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace BackgroundWork::Tasks {

using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::AppService::AppServiceError;
using Brindlewave::AppService::AppServiceException;
using Brindlewave::Background::BackgroundTaskKeeper;
using Brindlewave::Background::BackgroundTaskKeeperDeferral;
using Brindlewave::DI::ClassContainer;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

std::shared_ptr<BackgroundTaskKeeper> SharedKeeper() {
    static const auto keeper = std::make_shared<BackgroundTaskKeeper>();
    return keeper;
}

template <typename T>
std::shared_ptr<T> OrDefault(std::shared_ptr<T> given, std::shared_ptr<T> (*fallback)()) {
    return given ? std::move(given) : fallback();
}

}  // namespace

AppServiceTask::AppServiceTask(Dependencies dependencies)
    : tag_(Brindlewave::Logging::LoggingUtils::UniqueTag("AppServiceTask")),
      bootstrap_(OrDefault(std::move(dependencies.bootstrap), &BackgroundBootstrap::Instance)),
      listener_(OrDefault(std::move(dependencies.listener), &TeardownRequestListener::Instance)),
      keeper_(OrDefault(std::move(dependencies.keeper), &SharedKeeper)) {}

plat::Task<void> AppServiceTask::Run(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    const auto self = shared_from_this();
    Logger::LogFunctionWithTag(tag_, "Run");
    const bool kept =
        std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(taskInstance->TriggerDetails()) !=
        nullptr;
    {
        std::lock_guard lock(mutex_);
        keepAlive_ = self;
    }
    if (kept) {
        keeper_->Keep(taskInstance);
        std::weak_ptr<AppServiceTask> weak = self;
        const auto token = keeper_->ReleasingTask([weak](std::shared_ptr<BackgroundTaskKeeperDeferral> deferral) {
            if (const auto task = weak.lock()) {
                plat::Detach(task->OnReleasingTask(std::move(deferral)));
            } else {
                deferral->Complete();
            }
        });
        std::lock_guard lock(mutex_);
        releasingToken_ = token;
    }
    std::exception_ptr failure;
    try {
        co_await bootstrap_->Init(taskInstance);
        Logger::LogWithTag(tag_, "after bootstrap", "Run");
        co_await OpenService(std::move(taskInstance));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    Logger::LogWithTag(level_enum::err, tag_, "Run failed: " + ExceptionUtils::ToStringNoStack(failure), "Run");
    // The activation counted itself in the bootstrap: it leaves the way a release does.
    if (kept) {
        co_await Teardown();
    } else {
        co_await bootstrap_->Teardown();
        LetGo();
    }
    std::rethrow_exception(failure);
}

void AppServiceTask::LetGo() {
    std::shared_ptr<AppServiceTask> keepAlive;
    {
        std::lock_guard lock(mutex_);
        keepAlive = std::move(keepAlive_);
    }
}

plat::Task<void> AppServiceTask::OpenService(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    std::weak_ptr<AppServiceTask> weak = shared_from_this();
    auto open = [self = shared_from_this(), weak, taskInstance]() -> plat::Task<void> {
        const auto starter = ClassContainer::Resolve<AppService::IDesktopAppServiceStarter>();
        starter->UpdatePipeServices();
        try {
            starter->Register();
        } catch (const AppServiceException& failure) {
            // A later activation finds the service already open: it serves on.
            if (failure.Error() != AppServiceError::AlreadyRegistered) {
                throw;
            }
            Logger::LogWithTag(self->tag_, failure.what(), "Run");
        }
        const auto details = std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
            taskInstance->TriggerDetails());
        if (details) {
            ClassContainer::Resolve<AppServiceConsumerRouter>()->HandleAppServiceActivation(taskInstance, details);
        }
        const auto token = self->listener_->SuspendRequested().Add([weak] {
            if (const auto task = weak.lock()) {
                plat::Detach(task->HandleSystemSuspend());
            }
        });
        {
            std::lock_guard lock(self->mutex_);
            self->suspendToken_ = token;
        }
        if (self->listener_->Suspended()) {
            Logger::LogWithTag(self->tag_, "suspend already requested - tearding down.", "Run");
            co_await self->Teardown();
        }
    };
    plat::Task<void> posted;
    {
        // Not held across the wait: this frame may end on the dispatcher's own thread.
        const auto dispatcher = MainThreadDispatcher::Dispatcher();
        if (!dispatcher) {
            throw plat::InvalidOperationException("no main dispatcher");
        }
        posted = dispatcher->InvokeAsync(std::move(open));
    }
    co_await posted;
}

plat::Task<void> AppServiceTask::OnReleasingTask(std::shared_ptr<BackgroundTaskKeeperDeferral> deferral) {
    const auto self = shared_from_this();
    try {
        Logger::LogWithTag(tag_, "before waiting for actual teardown", "OnReleasingTask");
        co_await bootstrap_->WaitForTeardown();
        Logger::LogWithTag(tag_, "after waiting for actual teardown. before responding to die", "OnReleasingTask");
        co_await listener_->Respond();
        Logger::LogWithTag(tag_, "after responding to die", "OnReleasingTask");
        Unsubscribe();
        co_await bootstrap_->Teardown();
    } catch (...) {
        Logger::LogWithTag(level_enum::err, tag_,
                           "release failed: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                           "OnReleasingTask");
    }
    Logger::LogWithTag(tag_, "before completing deferral", "OnReleasingTask");
    deferral->Complete();
    Logger::LogWithTag(tag_, "after completing deferral", "OnReleasingTask");
    Logger::LogWithTag(tag_, "done", "OnReleasingTask");
    LetGo();
}

plat::Task<void> AppServiceTask::HandleSystemSuspend() {
    const auto self = shared_from_this();
    Logger::LogFunctionWithTag(tag_, "HandleSystemSuspend");
    co_await Teardown();
}

plat::Task<void> AppServiceTask::Teardown() {
    const auto self = shared_from_this();
    Logger::LogFunctionWithTag(tag_, "Teardown");
    co_await keeper_->Release();
}

void AppServiceTask::Unsubscribe() {
    plat::EventToken suspend;
    plat::EventToken releasing;
    {
        std::lock_guard lock(mutex_);
        suspend = std::exchange(suspendToken_, plat::EventToken{});
        releasing = std::exchange(releasingToken_, plat::EventToken{});
    }
    listener_->SuspendRequested().Remove(suspend);
    keeper_->ReleasingTask(releasing);
}

}  // namespace BackgroundWork::Tasks
