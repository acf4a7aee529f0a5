#pragma once

// Files other apps share to this one: the shell hands each share operation over, and the
// files wait here until the page takes them. The shell and script may call from different
// threads, so the pending list is guarded and only copies leave it.

#include <memory>
#include <mutex>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/datatransfer/Share.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {

class ShareOperationDelegator : public CommonComponent::Subscribable,
                                public std::enable_shared_from_this<ShareOperationDelegator> {
public:
    // Reads the shared items (failing, with nothing added, when they cannot be read), keeps
    // the files among them after the earlier ones, and tells the page.
    plat::Task<void> InvokeShareOperationEvent(
        std::shared_ptr<plat::datatransfer::ShareOperation> shareOperation);
    [[nodiscard]] bool HasPendingShare();
    // The pending files, oldest first; the list is then empty.
    [[nodiscard]] std::vector<std::shared_ptr<Disk::StorageItemWrapper>> DequeuePendingFiles();
    // Raises OnShareOperation on the main dispatcher.
    void DispatchOnShareReady();

    plat::Event<> OnShareOperation;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> shareOperationPendingList_;
};

// The page shares text and files through the system's share UI. Made on the UI thread; the
// data-requested handler holds this object weakly, so it never needs to unsubscribe.
class ExternalShareProvider : public std::enable_shared_from_this<ExternalShareProvider> {
public:
    // On the UI thread (else InvalidOperationException).
    [[nodiscard]] static std::shared_ptr<ExternalShareProvider> Create();
    explicit ExternalShareProvider(std::shared_ptr<plat::SyncContext> syncContext)
        : syncContext_(std::move(syncContext)) {}

    void ShareFiles(std::string title, std::string description, std::string text,
                    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files);
    void ShowShareUI(std::string title, std::string description, std::string text);

private:
    void OnDataRequested(plat::datatransfer::DataRequestedEventArgs& args);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    // UI thread only.
    std::string text_;
    std::string title_;
    std::string description_;
    plat::datatransfer::StorageItemList files_;
};

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
