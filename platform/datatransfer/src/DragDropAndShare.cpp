#include "plat/datatransfer/DragDrop.h"
#include "plat/datatransfer/Share.h"

namespace plat::datatransfer {

std::shared_ptr<DragOperationDeferral> DragStartingEventArgs::GetDeferral() {
    auto deferral = std::make_shared<DragOperationDeferral>();
    std::lock_guard lock(mutex_);
    deferrals_.push_back(deferral);
    return deferral;
}

std::vector<std::shared_ptr<DragOperationDeferral>> DragStartingEventArgs::Deferrals() const {
    std::lock_guard lock(mutex_);
    return deferrals_;
}

std::shared_ptr<DataTransferManager> DataTransferManager::GetForCurrentView() {
    // Never destroyed: handlers subscribed by long-lived objects may outlive static teardown.
    static const auto& manager = *new std::shared_ptr<DataTransferManager>(std::make_shared<DataTransferManager>());
    return manager;
}

void DataTransferManager::ShowShareUI() {
    const auto manager = GetForCurrentView();
    DataRequestedEventArgs args;
    manager->DataRequested.Raise(*manager, args);
    std::lock_guard lock(manager->mutex_);
    manager->shared_.push_back(args.Request().Package()->GetView());
}

std::vector<std::shared_ptr<DataPackageView>> DataTransferManager::SharedPackages() {
    const auto manager = GetForCurrentView();
    std::lock_guard lock(manager->mutex_);
    return manager->shared_;
}

void DataTransferManager::ResetShared() {
    const auto manager = GetForCurrentView();
    std::lock_guard lock(manager->mutex_);
    manager->shared_.clear();
}

}  // namespace plat::datatransfer
