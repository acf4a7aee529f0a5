#pragma once

// The app store, for this app and the current user: waiting package updates, their download
// and installation (an operation with progress), and the store's rate-and-review prompt.
// Components reach it through `StoreContext::GetDefault()`, which tests replace.
//
// Threads: every member may be called from any thread. Progress reports and completions of a
// download come on the layer's own thread, never inside the caller's call.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <plat/EventLoop.h>
#include <plat/Task.h>
#include <plat/TaskCompletionSource.h>

namespace plat::appmodel {

enum class StorePackageUpdateState : std::int32_t {
    Pending = 0,
    Downloading = 1,
    Deploying = 2,
    Completed = 3,
    Canceled = 4,
    OtherError = 5,
    ErrorLowBattery = 6,
    ErrorWiFiRecommended = 7,
    ErrorWiFiRequired = 8,
};

enum class StoreRateAndReviewStatus : std::int32_t {
    Succeeded = 0,
    CanceledByUser = 1,
    NetworkError = 2,
    Error = 3,
};

[[nodiscard]] std::string_view ToString(StorePackageUpdateState state) noexcept;
[[nodiscard]] std::string_view ToString(StoreRateAndReviewStatus status) noexcept;

struct StorePackageUpdate {
    std::string PackageFamilyName;
    bool Mandatory = false;
    friend bool operator==(const StorePackageUpdate&, const StorePackageUpdate&) = default;
};

// One progress report of a download: the package being handled and the whole batch, 0 to 1.
struct StorePackageUpdateStatus {
    std::string PackageFamilyName;
    double PackageDownloadProgress = 0;
    double TotalDownloadProgress = 0;
    StorePackageUpdateState PackageUpdateState = StorePackageUpdateState::Downloading;
};

struct StorePackageUpdateResult {
    StorePackageUpdateState OverallState = StorePackageUpdateState::Pending;
};

struct StoreRateAndReviewResult {
    StoreRateAndReviewStatus Status = StoreRateAndReviewStatus::Succeeded;
    std::string ExtendedJsonData;
    std::optional<std::string> ExtendedError;
};

// A download and installation under way. The progress handler may be attached after the
// operation started; reports made before that are not replayed.
class StoreDownloadOperation {
public:
    using ProgressHandler = std::function<void(const StorePackageUpdateStatus&)>;

    StoreDownloadOperation() = default;
    StoreDownloadOperation(const StoreDownloadOperation&) = delete;
    StoreDownloadOperation& operator=(const StoreDownloadOperation&) = delete;

    void SetProgressHandler(ProgressHandler handler);
    [[nodiscard]] Task<StorePackageUpdateResult> Completion() const { return completion_.GetTask(); }

    // For the layer: calls the handler, if any, on the calling thread; then completes.
    void Report(const StorePackageUpdateStatus& status);
    void Complete(StorePackageUpdateResult result) { completion_.TrySetResult(result); }

private:
    std::mutex mutex_;
    ProgressHandler handler_;
    TaskCompletionSource<StorePackageUpdateResult> completion_;
};

class IStoreContext {
public:
    IStoreContext() = default;
    IStoreContext(const IStoreContext&) = delete;
    IStoreContext& operator=(const IStoreContext&) = delete;
    virtual ~IStoreContext() = default;

    [[nodiscard]] virtual Task<std::vector<StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() = 0;
    // Throws as the store refuses the request.
    [[nodiscard]] virtual std::shared_ptr<StoreDownloadOperation> RequestDownloadAndInstallStorePackageUpdatesAsync(
        std::vector<StorePackageUpdate> updates) = 0;
    [[nodiscard]] virtual Task<StoreRateAndReviewResult> RequestRateAndReviewAppAsync() = 0;
};

// Linux has no app store: every operation fails with PlatformException 0x80070002
// (file not found), which is what the store reports for a user it does not know.
class LinuxStoreContext final : public IStoreContext {
public:
    [[nodiscard]] Task<std::vector<StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() override;
    [[nodiscard]] std::shared_ptr<StoreDownloadOperation> RequestDownloadAndInstallStorePackageUpdatesAsync(
        std::vector<StorePackageUpdate> updates) override;
    [[nodiscard]] Task<StoreRateAndReviewResult> RequestRateAndReviewAppAsync() override;
};

// A store the test drives. Queries answer the waiting updates (or fail once with a chosen
// HRESULT); every download is held until the test reports progress into it and completes it,
// both from the store's own thread; the rating prompt answers what the test chose. Records
// the calls and the lists handed to downloads. Thread-safe.
class InMemoryStoreContext final : public IStoreContext {
public:
    InMemoryStoreContext();
    ~InMemoryStoreContext() override;

    [[nodiscard]] Task<std::vector<StorePackageUpdate>> GetAppAndOptionalStorePackageUpdatesAsync() override;
    [[nodiscard]] std::shared_ptr<StoreDownloadOperation> RequestDownloadAndInstallStorePackageUpdatesAsync(
        std::vector<StorePackageUpdate> updates) override;
    [[nodiscard]] Task<StoreRateAndReviewResult> RequestRateAndReviewAppAsync() override;

    void SetUpdates(std::vector<StorePackageUpdate> updates);
    void FailNextQuery(std::int32_t hresult);
    void FailNextDownloadRequest(std::int32_t hresult);
    void SetRateAndReviewAnswer(StoreRateAndReviewResult answer);

    // The latest download (null before any), its progress and its end, from the store's thread.
    [[nodiscard]] std::shared_ptr<StoreDownloadOperation> LastDownload() const;
    [[nodiscard]] Task<void> ReportProgress(StorePackageUpdateStatus status);
    [[nodiscard]] Task<void> CompleteDownload(StorePackageUpdateState state);

    // "GetAppAndOptionalStorePackageUpdatesAsync", ... in call order.
    [[nodiscard]] std::vector<std::string> Calls() const;
    [[nodiscard]] std::vector<std::vector<StorePackageUpdate>> DownloadRequests() const;

private:
    void Record(const char* call);
    [[nodiscard]] Task<void> OnStoreThread(std::function<void(StoreDownloadOperation&)> work);

    mutable std::mutex mutex_;
    std::vector<StorePackageUpdate> updates_;
    std::int32_t failNextQuery_ = 0;
    std::int32_t failNextDownload_ = 0;
    StoreRateAndReviewResult rateAnswer_;
    std::shared_ptr<StoreDownloadOperation> lastDownload_;
    std::vector<std::string> calls_;
    std::vector<std::vector<StorePackageUpdate>> downloads_;
    std::unique_ptr<EventLoop> thread_;
};

class StoreContext {
public:
    StoreContext() = delete;
    // The current user's store; a LinuxStoreContext until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<IStoreContext> GetDefault();
    // Installs `context` (null: a fresh LinuxStoreContext) and returns the one it replaced.
    static std::shared_ptr<IStoreContext> SetDefault(std::shared_ptr<IStoreContext> context);
};

}  // namespace plat::appmodel
