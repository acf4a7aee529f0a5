#include "BackgroundWork/Tasks/BackgroundTask.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "BackgroundWork/Constants.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "BackgroundWork/TaskState.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Logging/LoggingUtils.h"
#include "Common/Threading/ThreadUtils.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/Threads/SessionThreading.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"

namespace BackgroundWork::Tasks {

using Brindlewave::DI::ClassContainer;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Threading::ThreadUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

// Shared by every task of the process: it holds no data of its own.
std::shared_ptr<Settings::IBackgroundStateSettings> SharedSettings() {
    static const auto settings = std::make_shared<Settings::BackgroundStateSettings>();
    return settings;
}

template <typename T>
std::shared_ptr<T> OrDefault(std::shared_ptr<T> given, std::shared_ptr<T> (*fallback)()) {
    return given ? std::move(given) : fallback();
}

std::shared_ptr<StartupHandler> NewStartupHandler() { return std::make_shared<StartupHandler>(); }

plat::Task<void> WaitForIdle() {
    const auto threading = std::make_shared<LinkdeckSession::Threads::SessionThreading>();
    co_await threading->WaitForIdle();
}

// The container's session, or null when there is no container or it holds none.
std::shared_ptr<ISession> FindSession() {
    const auto container = ClassContainer::Instance();
    if (!container) {
        return nullptr;
    }
    try {
        return container->Resolve<ISession>();
    } catch (...) {
        Logger::Log(level_enum::warn, "no session: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "FindSession");
        return nullptr;
    }
}

}  // namespace

BackgroundTask::BackgroundTask(Dependencies dependencies)
    : tag_(Brindlewave::Logging::LoggingUtils::UniqueTag("BackgroundTask")),
      bootstrap_(OrDefault(std::move(dependencies.bootstrap), &BackgroundBootstrap::Instance)),
      listener_(OrDefault(std::move(dependencies.listener), &TeardownRequestListener::Instance)),
      settings_(OrDefault(std::move(dependencies.settings), &SharedSettings)),
      startupHandler_(OrDefault(std::move(dependencies.startupHandler), &NewStartupHandler)),
      lock_(std::string_view(__FILE__)) {}

plat::Task<void> BackgroundTask::Run(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    const auto self = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        keepAlive_ = self;
    }
    std::exception_ptr failure;
    try {
        co_await Init(taskInstance);
        std::string name;
        {
            std::lock_guard lock(mutex_);
            name = taskName_;
        }
        if (name == Constants::StartupTaskName()) {
            const bool proceed = co_await startupHandler_->Init();
            if (!proceed) {
                Logger::LogWithTag(tag_, "Terminating - startup task", "Run");
                co_await Teardown();
                co_return;
            }
        }
        co_await StartSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::LogWithTag(level_enum::err, tag_,
                           "Terminating due to startup failure: " + ExceptionUtils::ToStringNoStack(failure), "Run");
        co_await Teardown();
        throw plat::Exception(std::string(kStartupFailed));
    }

    std::weak_ptr<BackgroundTask> weak = self;
    const auto token = listener_->SuspendRequested().Add([weak] {
        if (const auto task = weak.lock()) {
            task->HandleSystemSuspend();
        }
    });
    {
        std::lock_guard lock(mutex_);
        suspendToken_ = token;
    }
    if (listener_->Suspended()) {
        Logger::LogWithTag(tag_, "suspend already requested - teardown.", "Run");
        co_await Teardown();
    }
    const auto registration = taskInstance->Task();
    Logger::LogWithTag(tag_,
                       fmt::format("Run Finished: {0} TaskInstance: {1} started",
                                   registration ? registration->Name() : std::string(),
                                   taskInstance->InstanceId().ToString()),
                       "Run");
}

plat::Task<void> BackgroundTask::StartSession() {
    const auto tag = tag_;
    auto start = [tag]() -> plat::Task<void> {
        const auto session = ClassContainer::Resolve<ISession>();
        co_await session->Start();
        Logger::LogWithTag(tag, "session started", "Run");
    };
    co_await ThreadUtils::RunSafeTaskOnMainThread(lock_, start, tag_, true);
}

plat::Task<void> BackgroundTask::Init(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    const auto self = shared_from_this();
    // Keeps the activation alive while it sets up, however that ends.
    const auto initDeferral = taskInstance->GetDeferral();
    std::exception_ptr failure;
    try {
        co_await WaitForIdle();
        auto name = GetTaskName(*taskInstance);
        auto kept = taskInstance->GetDeferral();
        std::weak_ptr<BackgroundTask> weak = self;
        auto canceled = [weak](const plat::appmodel::IBackgroundTaskInstance& sender,
                               plat::appmodel::BackgroundTaskCancellationReason reason) {
            if (const auto task = weak.lock()) {
                task->TaskInstance_Canceled(sender, reason);
            }
        };
        const auto token = taskInstance->Canceled().Add(std::move(canceled));
        {
            std::lock_guard lock(mutex_);
            taskName_ = name;
            keptDeferral_ = std::move(kept);
            canceledToken_ = token;
        }
        SetTaskState(*settings_, name, true);
        {
            std::lock_guard lock(mutex_);
            initialized_ = true;
        }
        co_await bootstrap_->Init(taskInstance);
    } catch (...) {
        failure = std::current_exception();
    }
    initDeferral->Complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BackgroundTask::TaskInstance_Canceled(const plat::appmodel::IBackgroundTaskInstance& sender,
                                           plat::appmodel::BackgroundTaskCancellationReason reason) {
    const auto registration = sender.Task();
    Logger::LogWithTag(tag_,
                       fmt::format("{0} TaskInstance: {1} Canceled, reason: {2}",
                                   registration ? registration->Name() : std::string(),
                                   sender.InstanceId().ToString(), plat::appmodel::ToString(reason)),
                       "TaskInstance_Canceled");
    auto teardown = [](std::shared_ptr<BackgroundTask> task) -> plat::Task<void> {
        co_await task->Teardown();
        Logger::LogWithTag(task->tag_, "after teardown.", "TaskInstance_Canceled");
    };
    plat::Detach(teardown(shared_from_this()));
}

void BackgroundTask::HandleSystemSuspend() {
    auto teardown = [self = shared_from_this()]() -> plat::Task<void> { co_await self->Teardown(); };
    plat::Detach(plat::Run(std::move(teardown)));
}

plat::Task<void> BackgroundTask::Teardown() {
    const auto self = shared_from_this();
    try {
        SetTaskStateSafely(false);
        startupHandler_->CancelWait();
        plat::EventToken suspendToken;
        {
            std::lock_guard lock(mutex_);
            suspendToken = std::exchange(suspendToken_, plat::EventToken{});
        }
        listener_->SuspendRequested().Remove(suspendToken);

        co_await StopSession();

        if (TakeInitialized()) {
            Logger::LogWithTag(tag_, "before teardown bootstrap", "Teardown");
            co_await bootstrap_->Teardown();
            Logger::LogWithTag(tag_, "after teardown bootstrap", "Teardown");
        }
    } catch (...) {
        Logger::LogWithTag(level_enum::err, tag_,
                           "teardown failed: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                           "Teardown");
    }
    CompleteKeptDeferral();
}

plat::Task<void> BackgroundTask::StopSession() {
    const auto tag = tag_;
    const auto found = std::make_shared<std::shared_ptr<ISession>>();
    auto stop = [tag, found]() -> plat::Task<void> {
        Logger::LogWithTag(tag, "Before stopping session", "Teardown");
        *found = FindSession();
        if (*found) {
            co_await (*found)->Stop();
        }
        Logger::LogWithTag(tag, "After stopping session", "Teardown");
    };
    co_await ThreadUtils::RunSafeTaskOnMainThread(lock_, stop, tag_, false);
    if (!*found) {
        co_return;
    }
    co_await WaitForIdle();
    auto teardown = [tag, found]() -> plat::Task<void> {
        Logger::LogWithTag(tag, "Before tearing down session", "Teardown");
        co_await (*found)->Teardown();
        Logger::LogWithTag(tag, "After tearing down session", "Teardown");
    };
    co_await ThreadUtils::RunSafeTaskOnMainThread(lock_, teardown, tag_, false);
}

bool BackgroundTask::TakeInitialized() {
    std::lock_guard lock(mutex_);
    return std::exchange(initialized_, false);
}

void BackgroundTask::SetTaskStateSafely(bool active) {
    std::string name;
    {
        std::lock_guard lock(mutex_);
        name = taskName_;
    }
    try {
        SetTaskState(*settings_, name, active);
    } catch (...) {
        Logger::LogWithTag(level_enum::err, tag_, ExceptionUtils::ToStringNoStack(std::current_exception()),
                           "SetTaskState");
    }
}

void BackgroundTask::CompleteKeptDeferral() {
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral;
    std::shared_ptr<BackgroundTask> keepAlive;  // let go after the lock, by the caller's frame
    {
        std::lock_guard lock(mutex_);
        deferral = std::move(keptDeferral_);
        keepAlive = std::move(keepAlive_);
    }
    if (deferral) {
        deferral->Complete();
    }
}

}  // namespace BackgroundWork::Tasks
