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

// The page shares text and files through the system's share UI. Made on the UI thread, where
// the share UI is shown and asks for the content; its data-requested handler holds the
// content weakly, so it never needs to unsubscribe.
class ExternalShareProvider {
public:
    // On the UI thread (else InvalidOperationException).
    ExternalShareProvider();
    [[nodiscard]] static std::shared_ptr<ExternalShareProvider> Create() { return std::make_shared<ExternalShareProvider>(); }

    void ShareFiles(std::string title, std::string description, std::string text,
                    std::vector<std::shared_ptr<Disk::StorageItemWrapper>> files);
    void ShowShareUI(std::string title, std::string description, std::string text);

    // What the next share request gets; UI thread only.
    struct Content {
        std::string text;
        std::string title;
        std::string description;
        plat::datatransfer::StorageItemList files;
    };

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
    const std::shared_ptr<Content> content_ = std::make_shared<Content>();
};

}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
