#pragma once

// Sharing between apps, in memory. As a target the app receives a `ShareOperation` carrying
// another app's package; as a source it fills a package when the system asks
// (`DataTransferManager::DataRequested`) after `ShowShareUI`. There is no share sheet here:
// `ShowShareUI` raises `DataRequested` at once on the calling thread and records the filled
// package for tests.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/datatransfer/DataPackage.h"

namespace plat::datatransfer {

// What another app shares with this one. The target reports how the share goes, for the
// sharing app: started, then completed or failed with a text. Reports may come from any
// thread.
class ShareOperation {
public:
    enum class Report { Started, Completed, Failed };

    explicit ShareOperation(std::shared_ptr<DataPackageView> data) : data_(std::move(data)) {}
    [[nodiscard]] const std::shared_ptr<DataPackageView>& Data() const noexcept { return data_; }

    void ReportStarted() { Add(Report::Started, {}); }
    void ReportCompleted() { Add(Report::Completed, {}); }
    void ReportError(std::string value) { Add(Report::Failed, std::move(value)); }

    // What was reported, in order, and the last error's text.
    [[nodiscard]] std::vector<Report> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    [[nodiscard]] std::string ErrorText() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void Add(Report report, std::string error) {
        std::lock_guard lock(mutex_);
        reports_.push_back(report);
        if (report == Report::Failed) {
            error_ = std::move(error);
        }
    }

    std::shared_ptr<DataPackageView> data_;
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    std::string error_;
};

class DataRequest {
public:
    DataRequest() : data_(std::make_shared<DataPackage>()) {}
    [[nodiscard]] DataPackage& Data() noexcept { return *data_; }
    [[nodiscard]] const std::shared_ptr<DataPackage>& Package() const noexcept { return data_; }

private:
    std::shared_ptr<DataPackage> data_;
};

class DataRequestedEventArgs {
public:
    [[nodiscard]] DataRequest& Request() noexcept { return request_; }

private:
    DataRequest request_;
};

class DataTransferManager {
public:
    // The process's manager (one window, one view).
    [[nodiscard]] static std::shared_ptr<DataTransferManager> GetForCurrentView();
    // Raises DataRequested on the calling thread and records the package its handlers filled.
    static void ShowShareUI();

    Event<DataTransferManager&, DataRequestedEventArgs&> DataRequested;

    // Test controls: the views of the packages every ShowShareUI produced, in order; Reset
    // forgets them.
    [[nodiscard]] static std::vector<std::shared_ptr<DataPackageView>> SharedPackages();
    static void ResetShared();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<DataPackageView>> shared_;
};

}  // namespace plat::datatransfer
