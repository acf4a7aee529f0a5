/*
 * Stands between the app and a store for updates and ratings. The Linux context has no store and
 * fails each request. The in-memory context plays one: it records calls, answers with values set
 * beforehand, can fail the next query or download, and drives the latest download from its own
 * thread. One mutex guards its recorded and prepared state, and a shared slot holds the context in
 * use.
 */
#include "plat/appmodel/StoreContext.h"

#include <plat/AtomicSharedPtr.h>
#include <plat/Exception.h>

namespace plat::appmodel {
namespace {
// Built on first use with the Linux context, which stays in place until SetDefault swaps it.
AtomicSharedPtr<IStoreContext>& Slot() {
    static AtomicSharedPtr<IStoreContext> slot(std::make_shared<LinuxStoreContext>());
    return slot;
}

// Returned rather than thrown, so callers can either throw it or wrap it in a failed task.
PlatformException NoStore() {
    return PlatformException(HResults::FileNotFound, "The app store is not available.");
}
}  // namespace

std::string_view ToString(StorePackageUpdateState state) noexcept {
    switch (state) {
        case StorePackageUpdateState::Pending: return "Pending";
        case StorePackageUpdateState::Downloading: return "Downloading";
        case StorePackageUpdateState::Deploying: return "Deploying";
        case StorePackageUpdateState::Completed: return "Completed";
        case StorePackageUpdateState::Canceled: return "Canceled";
        case StorePackageUpdateState::OtherError: return "OtherError";
        case StorePackageUpdateState::ErrorLowBattery: return "ErrorLowBattery";
        case StorePackageUpdateState::ErrorWiFiRecommended: return "ErrorWiFiRecommended";
        case StorePackageUpdateState::ErrorWiFiRequired: return "ErrorWiFiRequired";
    }
    // Covers a number cast to the enum that matches no case.
    return "Unknown";
}

std::string_view ToString(StoreRateAndReviewStatus status) noexcept {
    switch (status) {
        case StoreRateAndReviewStatus::Succeeded: return "Succeeded";
        case StoreRateAndReviewStatus::CanceledByUser: return "CanceledByUser";
        case StoreRateAndReviewStatus::NetworkError: return "NetworkError";
        case StoreRateAndReviewStatus::Error: return "Error";
    }
    return "Unknown";
}

void StoreDownloadOperation::SetProgressHandler(ProgressHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void StoreDownloadOperation::Report(const StorePackageUpdateStatus& status) {
    // The handler is copied under the lock and called outside it, so it may itself call
    // SetProgressHandler without deadlock. A handler replaced at that moment can therefore still
    // receive this one report.
    ProgressHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) {
        handler(status);
    }
}

Task<std::vector<StorePackageUpdate>> LinuxStoreContext::GetAppAndOptionalStorePackageUpdatesAsync() {
    // The failure travels in the task, so the caller meets it when it takes the result, not at the
    // call.
    return FromException<std::vector<StorePackageUpdate>>(std::make_exception_ptr(NoStore()));
}

std::shared_ptr<StoreDownloadOperation> LinuxStoreContext::RequestDownloadAndInstallStorePackageUpdatesAsync(
    std::vector<StorePackageUpdate>) {
    // There is no task to carry the error, as the method returns an operation object, so it is
    // thrown from the call itself.
    throw NoStore();
}

Task<StoreRateAndReviewResult> LinuxStoreContext::RequestRateAndReviewAppAsync() {
    return FromException<StoreRateAndReviewResult>(std::make_exception_ptr(NoStore()));
}

InMemoryStoreContext::InMemoryStoreContext() : thread_(EventLoop::Start("Store")) {}

InMemoryStoreContext::~InMemoryStoreContext() {
    (void)thread_->ShutdownGracefully().Wait();
}

// Takes no lock itself; the caller must already hold mutex_.
void InMemoryStoreContext::Record(const char* call) {
    calls_.emplace_back(call);
}

Task<std::vector<StorePackageUpdate>> InMemoryStoreContext::GetAppAndOptionalStorePackageUpdatesAsync() {
    std::lock_guard lock(mutex_);
    Record("GetAppAndOptionalStorePackageUpdatesAsync");
    // exchange reads the code and resets it to 0, so one FailNextQuery affects one query. Zero
    // means no failure is pending.
    if (const auto code = std::exchange(failNextQuery_, 0)) {
        return FromException<std::vector<StorePackageUpdate>>(std::make_exception_ptr(PlatformException(code)));
    }
    return FromResult(updates_);
}

std::shared_ptr<StoreDownloadOperation> InMemoryStoreContext::RequestDownloadAndInstallStorePackageUpdatesAsync(
    std::vector<StorePackageUpdate> updates) {
    std::lock_guard lock(mutex_);
    Record("RequestDownloadAndInstallStorePackageUpdatesAsync");
    // Stored before the failure check, so DownloadRequests lists refused requests too.
    downloads_.push_back(std::move(updates));
    if (const auto code = std::exchange(failNextDownload_, 0)) {
        // Thrown directly, as in the Linux context. lastDownload_ is then left as it was and still
        // names the previous successful request, if there was one.
        throw PlatformException(code);
    }
    lastDownload_ = std::make_shared<StoreDownloadOperation>();
    return lastDownload_;
}

Task<StoreRateAndReviewResult> InMemoryStoreContext::RequestRateAndReviewAppAsync() {
    std::lock_guard lock(mutex_);
    Record("RequestRateAndReviewAppAsync");
    return FromResult(rateAnswer_);
}

void InMemoryStoreContext::SetUpdates(std::vector<StorePackageUpdate> updates) {
    std::lock_guard lock(mutex_);
    updates_ = std::move(updates);
}

// Setting 0 cancels a failure that is still pending, and a second call replaces the first code.
void InMemoryStoreContext::FailNextQuery(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNextQuery_ = hresult;
}

void InMemoryStoreContext::FailNextDownloadRequest(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNextDownload_ = hresult;
}

void InMemoryStoreContext::SetRateAndReviewAnswer(StoreRateAndReviewResult answer) {
    std::lock_guard lock(mutex_);
    rateAnswer_ = std::move(answer);
}

// Null until a download request has succeeded.
std::shared_ptr<StoreDownloadOperation> InMemoryStoreContext::LastDownload() const {
    std::lock_guard lock(mutex_);
    return lastDownload_;
}

// Runs `work` on the store thread against the latest download and gives back a task that completes
// once the work has returned. It reads the download through LastDownload, which takes mutex_, so
// it must be called without that lock.
Task<void> InMemoryStoreContext::OnStoreThread(std::function<void(StoreDownloadOperation&)> work) {
    auto download = LastDownload();
    if (!download) {
        // Thrown to the caller at once, not delivered through the task.
        throw InvalidOperationException("No download was requested.");
    }
    TaskCompletionSource<void> done;
    // Capturing the shared pointer keeps this download alive and fixes the target: a request made
    // before the work runs does not redirect it.
    thread_->Post([download, work = std::move(work), done] {
        work(*download);
        done.TrySetResult();
    });
    return done.GetTask();
}

Task<void> InMemoryStoreContext::ReportProgress(StorePackageUpdateStatus status) {
    // The status is moved into the closure, since the work may run after this call has returned.
    return OnStoreThread([status = std::move(status)](StoreDownloadOperation& download) { download.Report(status); });
}

Task<void> InMemoryStoreContext::CompleteDownload(StorePackageUpdateState state) {
    return OnStoreThread([state](StoreDownloadOperation& download) { download.Complete({state}); });
}

std::vector<std::string> InMemoryStoreContext::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::vector<StorePackageUpdate>> InMemoryStoreContext::DownloadRequests() const {
    std::lock_guard lock(mutex_);
    return downloads_;
}

std::shared_ptr<IStoreContext> StoreContext::GetDefault() { return Slot().load(); }

std::shared_ptr<IStoreContext> StoreContext::SetDefault(std::shared_ptr<IStoreContext> context) {
    // Null reinstates the Linux context; the previous context is returned so that it can be put
    // back.
    if (!context) {
        context = std::make_shared<LinuxStoreContext>();
    }
    return Slot().exchange(std::move(context));
}

}  // namespace plat::appmodel
