#pragma once

// Tokens through which another app of the user receives a file, kept by the shared-storage
// access manager. Made on a thread with a SyncContext (the UI thread): the redeem runs there;
// the others run on the caller's thread and raise failures to it.

#include <memory>
#include <string>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/storage/AccessTokens.h"

namespace LinkdeckPwa::WebObjects::Disk {

class ShareStorageAccessWrapper {
public:
    // Over the user's store. Throws InvalidOperationException on a thread without a SyncContext.
    ShareStorageAccessWrapper();
    explicit ShareStorageAccessWrapper(std::shared_ptr<plat::storage::SharedStorageAccessManager> manager);

    // Fails (ArgumentException) for an unknown or withdrawn token.
    plat::Task<std::shared_ptr<StorageItemWrapper>> RedeemTokenForStorageFile(std::string token);
    [[nodiscard]] std::string GetFileTokenForExternalShare(const std::shared_ptr<StorageItemWrapper>& file);
    void RemoveFileToken(const std::string& token);

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
    const std::shared_ptr<plat::storage::SharedStorageAccessManager> manager_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
