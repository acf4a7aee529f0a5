/*
 * Runs Store operations for the app: looking for updates, installing them and asking for a rating.
 * Update checks and rating prompts are posted to the context taken at construction, and their
 * outcome comes back through a completion source. The Store context is fetched once, by
 * InitStoreContext or by the first operation that needs it. A check leaves its package list in
 * cachedPackages_, which TryUpdate installs from, running a check first if there is none.
 */
#include "LinkdeckPwa/WebObjects/MSStoreActions.h"

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ThreadPool.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::appmodel::StorePackageUpdateState;

namespace {
// An exception_ptr can only be examined by throwing it again. It must not be null, which holds for
// RunCheck, as it passes what it has just caught.
bool IsFileNotFound(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const plat::Exception& e) {
        return e.HResult() == plat::HResults::FileNotFound;
    } catch (...) {
        return false;
    }
}
}  // namespace

MSStoreActions::MSStoreActions()
    : settings_(plat::appmodel::ApplicationData::LocalSettings()
                    ->CreateContainer(kSettingsContainer, plat::appmodel::ApplicationDataCreateDisposition::Always)
                    ->Values()),
      syncContext_(RequireCurrentContext("MSStoreActions")) {}

// Returns the local pointer, so the caller has a context even if another thread replaces
// storeContext_ meanwhile. The argument only labels the log line.
std::shared_ptr<plat::appmodel::IStoreContext> MSStoreActions::SetStoreContextIfNeeded(const char* member) {
    auto context = storeContext_.load();
    if (!context) {
        Logger::Log("Fetching storeContext after init", member);
        context = plat::appmodel::StoreContext::GetDefault();
        storeContext_.store(context);
    }
    return context;
}

// Fetches the context ahead of need on a pool thread, so the caller does not wait for it. Calling
// it is optional, as the other operations fetch the context themselves.
plat::Task<bool> MSStoreActions::InitStoreContext() {
    Logger::LogFunction("InitStoreContext");
    plat::TaskCompletionSource<bool> result;
    plat::ThreadPool::Default()->Post([self = shared_from_this(), result] {
        // An exception has to end up in the task; otherwise whoever awaits it would never resume.
        try {
            Logger::Log("Fetching storeContext", "InitStoreContext");
            self->storeContext_.store(plat::appmodel::StoreContext::GetDefault());
            result.TrySetResult(true);
        } catch (...) {
            const auto failure = std::current_exception();
            Logger::Log(fmt::format("ex={0}", ExceptionUtils::FullText(failure)), "InitStoreContext");
            result.TrySetException(failure);
        }
    });
    return result.GetTask();
}

plat::Task<bool> MSStoreActions::CheckForAvailableUpdates() {
    Logger::LogFunction("CheckForAvailableUpdates");
    plat::TaskCompletionSource<bool> result;
    // The lambda holds the object and a copy of the source, which completes the task returned
    // below.
    syncContext_->Post([self = shared_from_this(), result] { plat::Detach(RunCheck(self, result)); });
    return result.GetTask();
}

plat::Task<void> MSStoreActions::RunCheck(std::shared_ptr<MSStoreActions> self, plat::TaskCompletionSource<bool> result) {
    std::exception_ptr failure;
    try {
        const auto context = self->SetStoreContextIfNeeded("SetStoreContextIfNeeded");
        auto query = context->GetAppAndOptionalStorePackageUpdatesAsync();
        auto packages = std::make_shared<const Packages>(co_await query);
        // An empty list is cached too, so a non-null cachedPackages_ means that a check has
        // finished, not that an update exists.
        self->cachedPackages_.store(packages);
        const bool found = !packages->empty();
        Logger::Log(found ? "Found an available update" : "No update available", "CheckForAvailableUpdates");
        result.TrySetResult(found);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The Store reports this error when the app is not available to the user. It counts as "no
    // update" and not as a failure; other errors go to the caller. The cached list stays unchanged
    // in both cases.
    if (IsFileNotFound(failure)) {
        Logger::Log(level_enum::err, "File not found exception - Store app is not yet available for current user",
                    "CheckForAvailableUpdates");
        result.TrySetResult(false);
    } else {
        Logger::Log(level_enum::err, fmt::format("Error: ex=${0}", ExceptionUtils::FullText(failure)),
                    "CheckForAvailableUpdates");
        result.TrySetException(failure);
    }
}

// Gives the overall state of the installation, or OtherError without starting a download when the
// check it runs finds nothing.
plat::Task<StorePackageUpdateState> MSStoreActions::TryUpdate() {
    Logger::LogFunction("TryUpdate");
    const auto self = shared_from_this();
    const auto context = SetStoreContextIfNeeded("SetStoreContextIfNeeded");
    // An earlier check is reused, so only a first call without one has to query the Store.
    if (!cachedPackages_.load()) {
        auto check = CheckForAvailableUpdates();
        const bool found = co_await check;
        if (!found) {
            Logger::Log("No update available", "TryUpdate");
            co_return StorePackageUpdateState::OtherError;
        }
    }
    // Loaded after the check, which is what fills it. The local pointer keeps this list alive even
    // if another check replaces the cached one.
    const auto packages = cachedPackages_.load();
    const auto download = context->RequestDownloadAndInstallStorePackageUpdatesAsync(packages ? *packages : Packages{});
    Logger::Log("Download operation started", "TryUpdate");
    // The handler holds only a weak pointer, so a download does not keep this object alive by
    // itself.
    download->SetProgressHandler([weak = weak_from_this()](const plat::appmodel::StorePackageUpdateStatus& status) {
        if (const auto actions = weak.lock()) {
            actions->OnDownloadOperationProgress(status);
        }
    });
    auto completion = download->Completion();
    const auto outcome = co_await completion;
    Logger::Log(fmt::format("Finished. Result={0}", plat::appmodel::ToString(outcome.OverallState)), "TryUpdate");
    co_return outcome.OverallState;
}

// Moves the report to the captured context, where the handlers are called. Only the number is
// copied, as the status is a reference that may end with this call.
void MSStoreActions::OnDownloadOperationProgress(const plat::appmodel::StorePackageUpdateStatus& status) {
    const double progress = status.PackageDownloadProgress;
    Logger::Log(fmt::format("Download operation progress={0}", progress), "OnDownloadOperationProgress");
    (void)syncContext_->TryPost([weak = weak_from_this(), progress] {
        const auto self = weak.lock();
        // Looked up when the posted work runs, so the handlers registered at that moment count.
        if (self && self->downloadProgress_.HasHandlers()) {
            DelegateExtensions::InvokeConditionally(self->downloadProgress_, *self, progress);
        }
    });
}

// Like CheckForAvailableUpdates, it posts the work and returns a task that RunRating completes.
plat::Task<std::string> MSStoreActions::ShowAppRating() {
    Logger::LogFunction("ShowAppRating");
    plat::TaskCompletionSource<std::string> result;
    syncContext_->Post([self = shared_from_this(), result] { plat::Detach(RunRating(self, result)); });
    return result.GetTask();
}

// Gives the Store's extended JSON whatever the status says; status and extended error are only
// logged, so a caller must read the outcome from the JSON.
plat::Task<void> MSStoreActions::RunRating(std::shared_ptr<MSStoreActions> self,
                                           plat::TaskCompletionSource<std::string> result) {
    try {
        const auto context = self->SetStoreContextIfNeeded("ShowAppRating");
        auto prompt = context->RequestRateAndReviewAppAsync();
        const auto answer = co_await prompt;
        Logger::Log(fmt::format("result={0}", plat::appmodel::ToString(answer.Status)), "ShowAppRating");
        Logger::Log("extendedData=" + answer.ExtendedJsonData, "ShowAppRating");
        Logger::Log(fmt::format("extendedError={0}", answer.ExtendedError.value_or("")), "ShowAppRating");
        result.TrySetResult(answer.ExtendedJsonData);
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
}

// Each call makes a new wrapper, but all of them work on the same settings container opened in the
// constructor.
std::shared_ptr<Disk::PersistentSettingsStorage> MSStoreActions::GetLocalStorage() const {
    return std::make_shared<Disk::PersistentSettingsStorage>(settings_);
}

}  // namespace LinkdeckPwa::WebObjects
