#pragma once

// The page's way to the app store: is an update waiting, download and install it while
// reporting progress, show the store's rating prompt, and a small persistent key-value store
// for the page's own store bookkeeping (the "MSStoreSettings" settings container).
//
// Threads: built on the UI thread (it must have a SyncContext); the update check, the rating
// prompt and the progress events run there, TryUpdate runs on its caller's thread (the UI
// thread). InitStoreContext creates the store context on a pool thread, so the context and the
// cached update list sit in atomic slots. No check yet (null list) and a check that found
// nothing (an empty list) are kept apart.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plat/AtomicSharedPtr.h>
#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/Task.h>
#include <plat/appmodel/LocalSettings.h>
#include <plat/appmodel/StoreContext.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"

namespace LinkdeckPwa::WebObjects {

using DownloadProgressDelegate = std::function<void(double progress)>;

class MSStoreActions final : public CommonComponent::Subscribable,
                             public std::enable_shared_from_this<MSStoreActions> {
public:
    static constexpr const char* kSettingsContainer = "MSStoreSettings";

    // Throws plat::InvalidOperationException without a current SyncContext.
    MSStoreActions();

    [[nodiscard]] plat::Task<bool> InitStoreContext();
    // True when at least one update is waiting; a store that does not know the user counts
    // as "no update".
    [[nodiscard]] plat::Task<bool> CheckForAvailableUpdates();
    [[nodiscard]] plat::Task<plat::appmodel::StorePackageUpdateState> TryUpdate();
    // The store's extended JSON text of the answer.
    [[nodiscard]] plat::Task<std::string> ShowAppRating();
    [[nodiscard]] std::shared_ptr<Disk::PersistentSettingsStorage> GetLocalStorage() const;

    plat::EventToken add_DownloadProgress(DownloadProgressDelegate handler) {
        return downloadProgress_.Add(std::move(handler));
    }
    void remove_DownloadProgress(plat::EventToken token) { downloadProgress_.Remove(token); }

    // A progress report of the store, on the store's thread.
    void OnDownloadOperationProgress(const plat::appmodel::StorePackageUpdateStatus& status);

private:
    using Packages = std::vector<plat::appmodel::StorePackageUpdate>;

    [[nodiscard]] std::shared_ptr<plat::appmodel::IStoreContext> SetStoreContextIfNeeded(const char* member);
    static plat::Task<void> RunCheck(std::shared_ptr<MSStoreActions> self, plat::TaskCompletionSource<bool> result);
    static plat::Task<void> RunRating(std::shared_ptr<MSStoreActions> self,
                                      plat::TaskCompletionSource<std::string> result);

    plat::Event<double> downloadProgress_;
    const std::shared_ptr<plat::appmodel::IPropertySet> settings_;
    const std::shared_ptr<plat::SyncContext> syncContext_;
    plat::AtomicSharedPtr<plat::appmodel::IStoreContext> storeContext_;
    plat::AtomicSharedPtr<const Packages> cachedPackages_;
};

}  // namespace LinkdeckPwa::WebObjects
