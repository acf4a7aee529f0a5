#pragma once

// The arguments of the drag-and-drop events a UI element raises. They are made by the
// element's test controls (standing for the platform's drag machinery) and handled on the UI
// thread; the reads of what a handler set happen there too, once the raise returned.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/datatransfer/DataPackage.h"

namespace plat::datatransfer {

// How the drag's visual looks over the target.
struct DragUIOverride {
    bool IsCaptionVisible = true;
    bool IsGlyphVisible = true;
};

// A drag over, leave or drop on an element.
class DragEventArgs {
public:
    DragEventArgs(std::shared_ptr<DataPackageView> dataView,
                  std::shared_ptr<datatransfer::DragUIOverride> uiOverride = nullptr)
        : dataView_(std::move(dataView)), uiOverride_(std::move(uiOverride)) {}

    [[nodiscard]] const std::shared_ptr<DataPackageView>& DataView() const noexcept { return dataView_; }
    [[nodiscard]] DataPackageOperation AcceptedOperation() const noexcept { return accepted_.load(); }
    void SetAcceptedOperation(DataPackageOperation operation) noexcept { accepted_.store(operation); }
    // Null when the platform offers none for this drag.
    [[nodiscard]] const std::shared_ptr<datatransfer::DragUIOverride>& DragUIOverride() const noexcept { return uiOverride_; }

private:
    std::shared_ptr<DataPackageView> dataView_;
    std::shared_ptr<datatransfer::DragUIOverride> uiOverride_;
    // Validation may settle it on a later turn of the UI loop than the raise.
    std::atomic<DataPackageOperation> accepted_{DataPackageOperation::None};
};

// Held by a handler that fills the drag's package after its raise returned.
class DragOperationDeferral {
public:
    void Complete() noexcept { completed_.store(true); }
    [[nodiscard]] bool IsCompleted() const noexcept { return completed_.load(); }

private:
    std::atomic<bool> completed_{false};
};

// The user starts dragging an element: the handler fills `Data()`.
class DragStartingEventArgs {
public:
    DragStartingEventArgs() : data_(std::make_shared<DataPackage>()) {}

    [[nodiscard]] DataPackage& Data() noexcept { return *data_; }
    [[nodiscard]] std::shared_ptr<DragOperationDeferral> GetDeferral();
    // Test controls: every deferral taken, in order.
    [[nodiscard]] std::vector<std::shared_ptr<DragOperationDeferral>> Deferrals() const;

private:
    std::shared_ptr<DataPackage> data_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<DragOperationDeferral>> deferrals_;
};

// A drag that started on an element ended: what the target did with it.
class DropCompletedEventArgs {
public:
    explicit DropCompletedEventArgs(DataPackageOperation result) : result_(result) {}
    [[nodiscard]] DataPackageOperation DropResult() const noexcept { return result_; }

private:
    DataPackageOperation result_;
};

}  // namespace plat::datatransfer
