#include "BackgroundWork/BackgroundBootstrap.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "BackgroundWork/Di/Installers.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/DebugLogger.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckSession/ErrorReporting.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckSession/Log/LogLevelProvider.h"
#include "LinkdeckSession/Log/LoggerInitializer.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckSession/Threads/SessionThreading.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"

namespace BackgroundWork {

using Brindlewave::DI::ClassContainer;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Threading::DedicatedDispatcher;
using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

constexpr const char* kAnalyticsEnvironmentKey = "AnalyticsEnvironment";

// The signed configuration's failure, kept until the logger can take it.
std::exception_ptr& ConfigFailure() {
    static std::exception_ptr failure;
    return failure;
}

void ProductionConfigure() {
    try {
        LinkdeckSession::Configuration::ExternalConfigInitializer::Init();
        ConfigFailure() = nullptr;
    } catch (...) {
        ConfigFailure() = std::current_exception();
    }
}

void ProductionInitProcess() {
    const auto buildSettings = LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance();
    LinkdeckSession::Configuration::BuildConfig::Instance()->Init(
        buildSettings->Flavor(), buildSettings->BluetoothSupport(),
        LinkdeckSession::ResourcesFixed::GetString(kAnalyticsEnvironmentKey), true);
    auto level = level_enum::off;
    bool disablePrivateLogs = true;
    LinkdeckSession::Log::LogLevelProvider::GetPersistentLogSettings(level, disablePrivateLogs);
    LinkdeckSession::Log::LoggerInitializer::Init(level, disablePrivateLogs,
                                                  std::string(BackgroundBootstrap::kLogPrefix));
    if (const auto failure = ConfigFailure()) {
        Logger::Log(level_enum::err,
                    "signed configuration not loaded: " + ExceptionUtils::ToStringNoStack(failure), "Init");
    }
    LinkdeckSession::ErrorReporting::Init(true, nullptr);
}

BootstrapSetup WithDefaults(BootstrapSetup setup) {
    if (!setup.installers) {
        setup.installers = &BackgroundBootstrap::ProductionInstallers;
    }
    if (!setup.configure) {
        setup.configure = ProductionConfigure;
    }
    if (!setup.initProcess) {
        setup.initProcess = ProductionInitProcess;
    }
    if (!setup.settings) {
        setup.settings = std::make_shared<Settings::BackgroundStateSettings>();
    }
    if (setup.processId == 0) {
        setup.processId = static_cast<std::int32_t>(::getpid());
    }
    return setup;
}

plat::TaskCompletionSource<void> NewSource() {
    return plat::TaskCompletionSource<void>(plat::TaskCreationOptions::RunContinuationsAsynchronously);
}

std::string RegistrationName(const plat::appmodel::IBackgroundTaskInstance& taskInstance) {
    const auto registration = taskInstance.Task();
    return registration ? registration->Name() : std::string();
}

std::string RunLine(const plat::appmodel::IBackgroundTaskInstance& taskInstance, std::int32_t pid,
                    std::string_view ending) {
    // The line's own shape, "{0}" reused as written.
    return fmt::format(fmt::runtime("Run Started: " + RegistrationName(taskInstance) + " TaskInstance = {0} Pid = {0} " +
                                    std::string(ending)),
                       taskInstance.InstanceId().ToString(), pid);
}

// Runs one teardown step; its failure is logged and the teardown goes on.
plat::Task<void> LoggedStep(const char* name, std::function<plat::Task<void>()> step) {
    // Each step starts on the pool: a step that ended on the main dispatcher's thread would
    // have the next idle wait skipped there (it cannot wait for itself).
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::err, fmt::format("{0} failed: {1}", name, ExceptionUtils::ToStringNoStack(failure)),
                    "Teardown");
    }
}

plat::Task<void> PostToMain(std::function<void()> work) {
    const auto dispatcher = MainThreadDispatcher::Dispatcher();
    if (!dispatcher) {
        return plat::FromException<void>(
            std::make_exception_ptr(plat::InvalidOperationException("no main dispatcher")));
    }
    return dispatcher->InvokeAsync(std::move(work));
}

std::string RefCountLine(std::int64_t count) { return "RefCount: " + std::to_string(count); }

}  // namespace

ClassContainer::Installers BackgroundBootstrap::ProductionInstallers() {
    ClassContainer::Installers installers = LinkdeckSession::Container::Installers::All();
    installers.push_back(std::make_shared<Di::Installer>());
    installers.push_back(std::make_shared<Di::DesktopAppServiceInstaller>());
    return installers;
}

BackgroundBootstrap::BackgroundBootstrap(BootstrapSetup setup)
    : setup_(WithDefaults(std::move(setup))), lock_(std::string_view(__FILE__)), sessionStarted_(NewSource()) {}

std::shared_ptr<BackgroundBootstrap> BackgroundBootstrap::Create(BootstrapSetup setup) {
    return std::shared_ptr<BackgroundBootstrap>(new BackgroundBootstrap(std::move(setup)));
}

std::shared_ptr<BackgroundBootstrap> BackgroundBootstrap::Instance() {
    static const std::shared_ptr<BackgroundBootstrap> instance = Create();
    return instance;
}

std::int64_t BackgroundBootstrap::RefCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

plat::Task<void> BackgroundBootstrap::Init(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    const auto self = shared_from_this();
    auto sessionStarted = NewSource();
    bool first = false;
    {
        // Held until this activation is counted and its container build is posted, so a
        // teardown still running finishes first and one that comes later sees the count.
        const auto grant = co_await lock_.LockAsync("Init");
        first = co_await InitLocked(taskInstance);
        std::lock_guard lock(mutex_);
        sessionStarted = sessionStarted_;
    }
    co_await sessionStarted.GetTask();
    if (!first) {
        Logger::Log(RunLine(*taskInstance, setup_.processId, "joined"), "Init");
    }
}

plat::Task<bool> BackgroundBootstrap::InitLocked(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    setup_.configure();
    std::int64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = count_;
    }
    Logger::Log(RefCountLine(count), "Init");
    setup_.settings->SetBackgroundTaskPid(setup_.processId);
    plat::TaskCompletionSource<void> sessionStarted;
    {
        std::lock_guard lock(mutex_);
        count = ++count_;
        sessionStarted = sessionStarted_;
    }
    if (count != 1) {
        co_return false;
    }
    try {
        setup_.initProcess();
        InitDispatcher();
    } catch (...) {
        // Nothing is built without the set-up: every activation waiting for it learns why.
        const auto failure = std::current_exception();
        Logger::Log(level_enum::err, "Error during session start: " + ExceptionUtils::ToStringNoStack(failure),
                    "Init");
        (void)sessionStarted.TrySetException(failure);
        co_return true;
    }
    Logger::Log(RunLine(*taskInstance, setup_.processId, "started"), "Init");
    Logger::Log(fmt::format(fmt::runtime("Build params for: {0} TaskInstance: {1} are: Flavor = {0} BluetoothSupport = {0}"),
                            RegistrationName(*taskInstance),
                            taskInstance->InstanceId().ToString(),
                            LinkdeckSession::Configuration::BuildConfig::FlavorName(
                                LinkdeckSession::Configuration::BuildConfig::Instance()->CurrentFlavor()),
                            LinkdeckSession::Configuration::BuildConfig::Instance()->BluetoothSupport()),
                "Init");
    PostContainerBuild(sessionStarted);
    co_return true;
}

void BackgroundBootstrap::PostContainerBuild(plat::TaskCompletionSource<void> sessionStarted) {
    auto installers = setup_.installers;
    auto build = [installers = std::move(installers), sessionStarted]() {
        try {
            ClassContainer::Register(installers());
            (void)sessionStarted.TrySetResult();
        } catch (...) {
            const auto failure = std::current_exception();
            Logger::Log(level_enum::err, "Error during session start: " + ExceptionUtils::ToStringNoStack(failure),
                        "Init");
            (void)sessionStarted.TrySetException(failure);
        }
    };
    auto posted = PostToMain(std::move(build));
    // A refused post never runs the build: the waiting activations must not wait for it.
    auto watch = [](plat::Task<void> post, plat::TaskCompletionSource<void> started) -> plat::Task<void> {
        try {
            co_await post;
        } catch (...) {
            (void)started.TrySetException(std::current_exception());
        }
    };
    plat::Detach(watch(std::move(posted), std::move(sessionStarted)));
}

plat::Task<void> BackgroundBootstrap::Teardown() {
    const auto self = shared_from_this();
    const auto grant = co_await lock_.LockAsync("Teardown");
    std::int64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = count_;
    }
    Logger::Log(RefCountLine(count), "Teardown");
    std::vector<plat::TaskCompletionSource<void>> released;
    bool alreadyDown = false;
    {
        std::lock_guard lock(mutex_);
        alreadyDown = count_ <= 0;
        count = alreadyDown ? 0 : --count_;
        if (count > 0) {
            released = TakeWaitersIfOnlyWaitersLeft();
        }
    }
    if (alreadyDown) {
        // Nothing is counted: the process was torn down already and has nothing to dispose.
        Logger::Log("already toredown", "Teardown");
        co_return;
    }
    if (count > 0) {
        for (const auto& waiter : released) {
            (void)waiter.TrySetResult();
        }
        Logger::Log("not last instance", "Teardown");
        co_return;
    }
    co_await LastTeardown();
}

plat::Task<void> BackgroundBootstrap::LastTeardown() {
    const auto started = std::chrono::steady_clock::now();
    Logger::Log("************* tearing down started *************", "Teardown");
    const auto threading = std::make_shared<LinkdeckSession::Threads::SessionThreading>();
    auto waitForIdle = [threading] { return threading->WaitForIdle(); };
    auto teardownContainer = [] { return TeardownContainer(); };
    co_await LoggedStep("WaitForIdle", waitForIdle);
    co_await LoggedStep("TeardownContainer", teardownContainer);
    co_await LoggedStep("WaitForIdle", waitForIdle);

    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Logger::Log(fmt::format("teardown took {0}ms", took), "Teardown");
    std::vector<plat::TaskCompletionSource<void>> waiters;
    {
        std::lock_guard lock(mutex_);
        sessionStarted_ = NewSource();
        waiters.swap(waiters_);
    }
    for (const auto& waiter : waiters) {
        (void)waiter.TrySetResult();
    }
    GiveBackProcessId();
    Logger::Log("************* last log line before disposing logger *************", "Teardown");
    if (const auto previous = Logger::SetLoggerImpl(std::make_shared<Brindlewave::Logging::DebugLogger>())) {
        previous->Dispose();
    }
}

void BackgroundBootstrap::GiveBackProcessId() {
    // Left in place, the window process would later end whatever process reuses the id.
    if (setup_.settings->BackgroundTaskPid() == setup_.processId) {
        setup_.settings->SetBackgroundTaskPid(-1);
    }
}

std::vector<plat::TaskCompletionSource<void>> BackgroundBootstrap::TakeWaitersIfOnlyWaitersLeft() {
    std::vector<plat::TaskCompletionSource<void>> released;
    if (count_ <= static_cast<std::int64_t>(waiters_.size())) {
        released.swap(waiters_);
    }
    return released;
}

plat::Task<void> BackgroundBootstrap::WaitForTeardown() {
    const auto self = shared_from_this();
    auto waiter = NewSource();
    std::vector<plat::TaskCompletionSource<void>> released;
    std::int64_t count = 0;
    bool alone = false;
    {
        std::lock_guard lock(mutex_);
        count = count_;
        // The caller is itself counted: nobody else left means nothing to wait for.
        alone = count_ <= 1;
        if (!alone) {
            waiters_.push_back(waiter);
            released = TakeWaitersIfOnlyWaitersLeft();
        }
    }
    Logger::Log(RefCountLine(count), "WaitForTeardown");
    if (alone) {
        Logger::Log("already toredown", "WaitForTeardown");
        co_return;
    }
    Logger::Log("adding pending teardown wait", "WaitForTeardown");
    for (const auto& other : released) {
        (void)other.TrySetResult();
    }
    Logger::Log("before waiting for teardown", "WaitForTeardown");
    co_await waiter.GetTask();
    Logger::Log("after waiting for teardown", "WaitForTeardown");
}

plat::Task<void> BackgroundBootstrap::TeardownContainer() {
    if (!ClassContainer::Instance()) {
        co_return;
    }
    try {
        // The dispatcher is not held across the wait: this frame may end on its thread, and
        // the last reference must not go there.
        plat::Task<void> posted = PostToMain([] {
            Logger::Log("before unregister di container", "TeardownContainer");
            ClassContainer::Unregister();
            Logger::Log("after unregister di container", "TeardownContainer");
        });
        co_await posted;
    } catch (...) {
        Logger::Log(level_enum::err,
                    "TeardownContainer failed: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "TeardownContainer");
        throw;
    }
}

void BackgroundBootstrap::InitDispatcher() {
    if (std::dynamic_pointer_cast<DedicatedDispatcher>(MainThreadDispatcher::Dispatcher())) {
        return;
    }
    Logger::Log("Creating new dispatcher", "InitDispatcher");
    MainThreadDispatcher::SetDispatcher(std::make_shared<DedicatedDispatcher>(std::string(kDispatcherName), true));
}

}  // namespace BackgroundWork
