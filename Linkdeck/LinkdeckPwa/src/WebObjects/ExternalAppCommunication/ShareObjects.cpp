#include <fmt/format.h>

#include "../Disk/UiContext.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ShareOperationDelegator.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {

using Brindlewave::UiCommon::Logger;
using plat::datatransfer::StandardDataFormats;

plat::Task<void> ShareOperationDelegator::InvokeShareOperationEvent(
    std::shared_ptr<plat::datatransfer::ShareOperation> shareOperation) {
    Logger::LogFunction();
    if (!shareOperation) throw plat::ArgumentNullException("shareOperation");
    const auto self = shared_from_this();
    const auto items = co_await shareOperation->Data()->GetStorageItemsAsync();
    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files;
    for (const auto& item : items) {
        if (!item) continue;
        if (item->IsOfType(plat::storage::StorageItemTypes::File)) {
            Logger::LogPrivate("running, adding: " + item->Name());
            files.push_back(std::make_shared<Disk::StorageItemWrapper>(
                std::static_pointer_cast<plat::storage::StorageFile>(item)));
        } else {
            Logger::LogPrivate("running, NOT adding: " + item->Name());
        }
    }
    std::size_t size = 0;
    {
        std::lock_guard lock(self->mutex_);
        self->shareOperationPendingList_.insert(self->shareOperationPendingList_.end(),
                                                files.begin(), files.end());
        size = self->shareOperationPendingList_.size();
    }
    Logger::Log(fmt::format("session running: {0}, share list size: {1}",
                            self->OnShareOperation.HasHandlers() ? "True" : "False", size));
    self->DispatchOnShareReady();
}

bool ShareOperationDelegator::HasPendingShare() {
    std::size_t size = 0;
    {
        std::lock_guard lock(mutex_);
        size = shareOperationPendingList_.size();
    }
    Logger::Log(fmt::format("pendingListSize={0}", size));
    return size != 0;
}

std::vector<std::shared_ptr<Disk::StorageItemWrapper>>
ShareOperationDelegator::DequeuePendingFiles() {
    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> taken;
    {
        std::lock_guard lock(mutex_);
        taken = std::exchange(shareOperationPendingList_, {});
    }
    Logger::Log("CleanList");
    return taken;
}

void ShareOperationDelegator::DispatchOnShareReady() {
    Logger::LogFunction();
    std::weak_ptr<ShareOperationDelegator> weak = weak_from_this();
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak] {
            if (const auto self = weak.lock()) {
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
                    self->OnShareOperation, *self);
            }
        },
        true);
}

std::shared_ptr<ExternalShareProvider> ExternalShareProvider::Create() {
    auto provider = std::make_shared<ExternalShareProvider>(Disk::RequireSyncContext());
    std::weak_ptr<ExternalShareProvider> weak = provider;
    (void)plat::datatransfer::DataTransferManager::GetForCurrentView()->DataRequested.Add(
        [weak](plat::datatransfer::DataTransferManager&,
               plat::datatransfer::DataRequestedEventArgs& args) {
            if (const auto self = weak.lock()) self->OnDataRequested(args);
        });
    return provider;
}

void ExternalShareProvider::ShareFiles(
    std::string title, std::string description, std::string text,
    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files) {
    Logger::LogFunction();
    std::weak_ptr<ExternalShareProvider> weak = weak_from_this();
    (void)syncContext_->TryPost([weak, title = std::move(title),
                                 description = std::move(description), text = std::move(text),
                                 files = std::move(files)] {
        const auto self = weak.lock();
        if (!self) return;
        self->title_ = title;
        self->description_ = description;
        self->text_ = text;
        self->files_.clear();
        for (const auto& file : files) {
            if (file && file->StorageFile()) self->files_.push_back(file->StorageFile());
        }
        plat::datatransfer::DataTransferManager::ShowShareUI();
    });
}

void ExternalShareProvider::ShowShareUI(std::string title, std::string description,
                                        std::string text) {
    ShareFiles(std::move(title), std::move(description), std::move(text), {});
}

void ExternalShareProvider::OnDataRequested(plat::datatransfer::DataRequestedEventArgs& args) {
    auto& data = args.Request().Data();
    data.Properties().Title = title_;
    data.Properties().Description = description_;
    if (!text_.empty()) data.SetText(text_);
    if (!files_.empty()) data.SetStorageItems(files_, true);
}

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
