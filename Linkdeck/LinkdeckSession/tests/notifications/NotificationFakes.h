/*
 * Implements the interfaces at the ends of the notification chains with fakes that either store
 * what they are given or answer with a value fixed at construction. A test keeps a shared_ptr to a
 * fake, passes the same pointer to the chain, and reads the public vectors or counter afterwards.
 * The stores are plain members without locks, so they should be read only once the handler's task
 * has finished. The coroutine members await nothing, so they add no waiting of their own to a
 * chain.
 */
#pragma once

// Recording stand-ins for what the notification chains hand their work to.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <plat/Task.h>
#include <plat/ValueSet.h>

#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/InitArgument.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/UI/IUiContext.h"

namespace LinkdeckSession::Testing {

// "a+b" for the receivers that saw something, "none" when none did.
inline std::string JoinSeen(const std::vector<std::pair<bool, const char*>>& receivers) {
    std::string outcome;
    for (const auto& [saw, word] : receivers) {
        if (saw) {
            // The explicit std::string is needed because adding two C string pointers does not
            // compile. It also gives both branches of the conditional the common type std::string.
            outcome += outcome.empty() ? word : std::string("+") + word;
        }
    }
    return outcome.empty() ? "none" : outcome;
}

// A single flag answers both questions, so a window that is open but not in the foreground cannot
// be set up with this fake.
class FakeUiContext final : public UI::IUiContext {
public:
    explicit FakeUiContext(bool windowOpen) : windowOpen_(windowOpen) {}
    [[nodiscard]] bool IsWindowOpen() override { return windowOpen_; }
    [[nodiscard]] bool IsForeground() override { return windowOpen_; }

private:
    bool windowOpen_;
};

// Messages are kept in sending order. The other calls do nothing beyond returning a fixed answer,
// so starting or stopping leaves no trace for a test to check.
class RecordingBackgroundController final : public Background::IBackgroundTaskController {
public:
    [[nodiscard]] plat::Task<void> Send(plat::ValueSet message) override {
        sent.push_back(std::move(message));
        co_return;
    }
    [[nodiscard]] plat::Task<void> Start() override { co_return; }
    [[nodiscard]] plat::Task<void> Stop() override { co_return; }
    [[nodiscard]] plat::Task<std::int32_t> GetProcessId() override { co_return -1; }
    [[nodiscard]] plat::Task<bool> RegisterStartupTaskSafely() override { co_return true; }
    std::vector<plat::ValueSet> sent;
};

// Holds queued arguments for good: nothing here ever raises the loaded event, so an argument stays
// in args until the test looks at it. The constructor flag plays the part of a page that is still
// loading.
class FakeInitArgsProvider final : public LinkdeckPwa::WebObjects::IInitArgsProvider {
public:
    explicit FakeInitArgsProvider(bool waiting) : waiting_(waiting) {}
    void AddArg(std::shared_ptr<LinkdeckPwa::WebObjects::InitArgument> arg) override {
        args.push_back(std::move(arg));
    }
    [[nodiscard]] bool IsWaitingForLoad() override { return waiting_; }
    void OnLoadStarted() override {}
    // The delegate is discarded and an empty token returned, which is why removal has nothing to
    // undo.
    plat::EventToken add_ArgsLoaded(LinkdeckPwa::WebObjects::ArgsLoadedDelegate) override { return {}; }
    void remove_ArgsLoaded(plat::EventToken) override {}

    std::vector<std::shared_ptr<LinkdeckPwa::WebObjects::InitArgument>> args;

private:
    bool waiting_;
};

// Stores the pointer it receives, so a test sees the same notification object the chain passed on.
class RecordingListener final : public LinkdeckPwa::WebObjects::IPushNotifListener {
public:
    void OnPushNotifReceived(std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification> notif) override {
        received.push_back(std::move(notif));
    }
    std::vector<std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>> received;
};

class RecordingDataHandler final : public LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler {
public:
    // A fixed figure that the chain tests look for again as the expiry of a shown toast, which
    // proves the handler passes it through unchanged.
    [[nodiscard]] std::int64_t GetPushNotificationDataExpiration() const override { return 180000; }
    // Only the number of calls is kept, as the signal carries no data.
    void DispatchOnPushNotificationDataReady() override { ++dispatched; }
    int dispatched = 0;
};

// The part of a ShowToastV3 call that tests compare. The call's second bool and its last string
// are not recorded, so a change in those would go unnoticed.
struct ShownToast {
    LinkdeckPwa::WebObjects::ToastType type;
    std::string tag;
    std::string xml;
    bool showInActionCenter;
    std::int64_t expireTime;
};

class RecordingToastCreator final : public LinkdeckPwa::WebObjects::IToastCreator {
public:
    [[nodiscard]] std::optional<std::string> BuildActivationString(
        LinkdeckPwa::WebObjects::ActivationType activationType, LinkdeckPwa::WebObjects::ToastType toastType,
        std::optional<std::string> data) override {
        // Uses the real builder rather than a canned string, so the launch argument found in a
        // recorded toast has the form the application itself produces.
        return LinkdeckPwa::WebObjects::BuildToastActivationString(activationType, toastType, data);
    }
    [[nodiscard]] plat::Task<void> CreateToastCollection(std::string, std::string, std::string,
                                                         std::string) override {
        co_return;
    }
    [[nodiscard]] plat::Task<void> RemoveAllToasts(bool) override { co_return; }
    [[nodiscard]] plat::Task<void> RemoveToast(std::string, std::string) override { co_return; }
    [[nodiscard]] plat::Task<void> RemoveToastCollection(std::string) override { co_return; }
    [[nodiscard]] plat::Task<void> ShowToastV3(LinkdeckPwa::WebObjects::ToastType type, std::string tag,
                                               std::string xml, bool showInActionCenter,
                                               std::int64_t expireTime, bool, std::string) override {
        // Aggregate initialization matches values to the fields of ShownToast by position, so the
        // field order there and the value order here must change together.
        shown.push_back({type, std::move(tag), std::move(xml), showInActionCenter, expireTime});
        co_return;
    }
    std::vector<ShownToast> shown;
};

}  // namespace LinkdeckSession::Testing

namespace LinkdeckSession::Testing {

// Keeps one entry per activation, so the size of the vector tells how many chains delivered.
class RecordingToastActivator final : public LinkdeckPwa::WebObjects::IToastActivator {
public:
    void OnActivated(std::shared_ptr<LinkdeckPwa::WebObjects::ToastData> data) override {
        activated.push_back(std::move(data));
    }
    std::vector<std::shared_ptr<LinkdeckPwa::WebObjects::ToastData>> activated;
};

}  // namespace LinkdeckSession::Testing
