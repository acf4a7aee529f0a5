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

ExternalShareProvider::ExternalShareProvider() : syncContext_(Disk::RequireSyncContext()) {
    std::weak_ptr<Content> weak = content_;
    (void)plat::datatransfer::DataTransferManager::GetForCurrentView()->DataRequested.Add(
        [weak](plat::datatransfer::DataTransferManager&, plat::datatransfer::DataRequestedEventArgs& args) {
            const auto content = weak.lock();
            if (!content) return;
            auto& data = args.Request().Data();
            data.Properties().Title = content->title;
            data.Properties().Description = content->description;
            if (!content->text.empty()) data.SetText(content->text);
            if (!content->files.empty()) data.SetStorageItems(content->files, true);
        });
}

void ExternalShareProvider::ShareFiles(
    std::string title, std::string description, std::string text,
    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files) {
    Logger::LogFunction();
    std::weak_ptr<Content> weak = content_;
    (void)syncContext_->TryPost([weak, title = std::move(title), description = std::move(description),
                                 text = std::move(text), files = std::move(files)] {
        const auto content = weak.lock();
        if (!content) return;
        content->title = title;
        content->description = description;
        content->text = text;
        content->files.clear();
        for (const auto& file : files) {
            if (file && file->StorageFile()) content->files.push_back(file->StorageFile());
        }
        plat::datatransfer::DataTransferManager::ShowShareUI();
    });
}

void ExternalShareProvider::ShowShareUI(std::string title, std::string description,
                                        std::string text) {
    ShareFiles(std::move(title), std::move(description), std::move(text), {});
}

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
