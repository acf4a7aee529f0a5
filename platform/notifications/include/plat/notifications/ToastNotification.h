#pragma once

// One toast: its XML content and the delivery options the notifier honours. Options are set by
// the thread that builds the toast; `Dismissed` is raised on the notification layer's thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/notifications/XmlDocument.h"

namespace plat::notifications {

enum class ToastDismissalReason : std::int32_t {
    UserCanceled = 0,
    ApplicationHidden = 1,
    TimedOut = 2,
};

class ToastNotification final {
public:
    explicit ToastNotification(XmlDocument content) : content_(std::move(content)) {}
    ToastNotification(const ToastNotification&) = delete;
    ToastNotification& operator=(const ToastNotification&) = delete;

    [[nodiscard]] const XmlDocument& Content() const noexcept { return content_; }

    // Throws the failure set by FailNextTagRead, once.
    [[nodiscard]] std::string Tag() const;
    void SetTag(std::string tag);
    [[nodiscard]] bool SuppressPopup() const;
    void SetSuppressPopup(bool suppress);
    // When the toast leaves the notification history; none keeps it until removed.
    [[nodiscard]] std::optional<WallTime> ExpirationTime() const;
    void SetExpirationTime(std::optional<WallTime> expiration);

    // The toast as sender, and why it went off the screen.
    using DismissedEvent = Event<const std::shared_ptr<ToastNotification>&, ToastDismissalReason>;
    [[nodiscard]] DismissedEvent& Dismissed() noexcept { return dismissed_; }

    // Test control: the next read of Tag throws PlatformException with `hresult`.
    void FailNextTagRead(std::int32_t hresult);

private:
    const XmlDocument content_;
    mutable std::mutex mutex_;
    std::string tag_;
    bool suppressPopup_ = false;
    std::optional<WallTime> expiration_;
    mutable std::optional<std::int32_t> tagReadFailure_;
    DismissedEvent dismissed_;
};

}  // namespace plat::notifications
