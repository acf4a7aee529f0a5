#pragma once

// Shows and removes the app's toasts, manages toast collections and builds the activation
// strings toasts carry back. The script composes the whole toast XML; this object loads it,
// applies the delivery options and hands it to the notification platform.
//
// Owned by a shared_ptr: its posted work and dismissal handlers refer to it.
//
// Threads: callable from any thread. Every asynchronous member posts its body to the main
// dispatcher (the UI thread) and runs it there under this instance's own lock, so one
// instance's notification calls run one at a time in arrival order; the returned task settles
// with that body. When the body never runs (no main dispatcher, the post refused or dropped)
// the task ends canceled. BuildActivationString is pure.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <plat/Clock.h>
#include <plat/Task.h>
#include <plat/notifications/ToastPlatform.h>

#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"

namespace LinkdeckPwa::WebObjects {

class GenericToastCreator final : public IToastCreator,
                                  public std::enable_shared_from_this<GenericToastCreator> {
public:
    // The process's notification platform and clock.
    GenericToastCreator();
    GenericToastCreator(std::shared_ptr<plat::notifications::IToastPlatform> platform,
                        std::shared_ptr<plat::IClock> clock);

    // The three keys of the activation string.
    [[nodiscard]] static std::string ARG_ACTIVATION_TYPE();
    [[nodiscard]] static std::string ARG_DATA();
    [[nodiscard]] static std::string ARG_TOAST_TYPE();

    [[nodiscard]] std::optional<std::string> BuildActivationString(
        ActivationType activationType, ToastType toastType,
        std::optional<std::string> data) override;
    // An id that exists already is left as it is. An icon URI that does not parse (or is empty)
    // gives the collection no icon.
    [[nodiscard]] plat::Task<void> CreateToastCollection(std::string id, std::string title,
                                                         std::string iconUri,
                                                         std::string launchArgs) override;
    // false: clears the app's history; true: removes every collection instead. A failure with
    // the RPC-unavailable HRESULT is logged and reported, any other reaches the caller.
    [[nodiscard]] plat::Task<void> RemoveAllToasts(bool fromCollections) override;
    // From the app's history (empty collection id) or the collection's, when it exists.
    // Failures as RemoveAllToasts.
    [[nodiscard]] plat::Task<void> RemoveToast(std::string tag, std::string collectionId) override;
    [[nodiscard]] plat::Task<void> RemoveToastCollection(std::string id) override;
    // Never fails: every failure is logged at warning and reported. An empty tag becomes a new
    // GUID; a toast not kept in the action center is removed from the history when dismissed
    // (and may not use a collection); `expireTime` 0 or more is the expiry in milliseconds from
    // now, a negative one sets none.
    [[nodiscard]] plat::Task<void> ShowToastV3(ToastType type, std::string tag,
                                               std::string xmlString, bool showInActionCenter,
                                               std::int64_t expireTime, bool supressPopup,
                                               std::string collectionId) override;

private:
    [[nodiscard]] plat::Task<void> RunOnMainThreadLocked(const char* member,
                                                         std::function<plat::Task<void>()> body);
    [[nodiscard]] plat::Task<void> ShowToast(std::string tag, std::string xmlString,
                                             bool showInActionCenter, std::int64_t expireTime,
                                             bool supressPopup, std::string collectionId);
    [[nodiscard]] plat::Task<void> RemoveToastLocked(std::string tag, std::string collectionId);
    [[nodiscard]] plat::Task<void> RemoveAllToastsLocked(bool fromCollections);
    [[nodiscard]] plat::Task<void> RemoveToastCollectionLocked(std::string id);
    [[nodiscard]] plat::Task<void> CreateToastCollectionLocked(std::string id, std::string title,
                                                               std::string iconUri,
                                                               std::string launchArgs);
    void RemoveWhenDismissed(plat::notifications::ToastNotification& toast,
                             const std::string& collectionId);

    const std::shared_ptr<plat::notifications::IToastPlatform> platform_;
    const std::shared_ptr<plat::IClock> clock_;
    Brindlewave::Tasks::AsyncLock _lock{"Linkdeck/LinkdeckPwa/WebObjects/GenericToastCreator"};
};

}  // namespace LinkdeckPwa::WebObjects
