#pragma once

// The desktop's notification surfaces: the app's toast notifier and history, the per-user
// manager's notifiers and histories of toast collections, the collection manager, and the
// app's taskbar badge. Components reach them through `ToastPlatform::Current()`, which tests
// replace.
//
// Linux has no such surface, so the in-memory platform (InMemoryToastPlatform.h) is the
// implementation: it records what the app would show. Calls are made from the UI thread;
// failures are PlatformExceptions with the platform's HRESULTs. The asynchronous lookups
// complete before they return.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plat/Task.h"
#include "plat/notifications/ToastNotification.h"
#include "plat/notifications/XmlDocument.h"

namespace plat::notifications {

// The notification platform is not available (no notification service).
inline constexpr std::int32_t kNotificationPlatformUnavailableHResult =
    static_cast<std::int32_t>(0x803E0105);
// The RPC server is unavailable.
inline constexpr std::int32_t kRpcServerUnavailableHResult = static_cast<std::int32_t>(0x800706BA);

class IToastNotifier {
public:
    IToastNotifier() = default;
    IToastNotifier(const IToastNotifier&) = delete;
    IToastNotifier& operator=(const IToastNotifier&) = delete;
    virtual ~IToastNotifier() = default;

    // Shows the toast and keeps it in its history; a toast of the same tag is replaced.
    virtual void Show(const std::shared_ptr<ToastNotification>& toast) = 0;
};

class IToastNotificationHistory {
public:
    IToastNotificationHistory() = default;
    IToastNotificationHistory(const IToastNotificationHistory&) = delete;
    IToastNotificationHistory& operator=(const IToastNotificationHistory&) = delete;
    virtual ~IToastNotificationHistory() = default;

    // Removes the toast of that tag; an unknown tag is no error.
    virtual void Remove(const std::string& tag) = 0;
    virtual void Clear() = 0;
};

// A group of toasts under its own name and icon in the notification center.
struct ToastCollection {
    std::string Id;
    std::string DisplayName;
    std::string LaunchArgs;
    std::optional<std::string> Icon;  // the icon's URI text

    friend bool operator==(const ToastCollection&, const ToastCollection&) = default;
};

class IToastCollectionManager {
public:
    IToastCollectionManager() = default;
    IToastCollectionManager(const IToastCollectionManager&) = delete;
    IToastCollectionManager& operator=(const IToastCollectionManager&) = delete;
    virtual ~IToastCollectionManager() = default;

    // Nullopt for an unknown id.
    [[nodiscard]] virtual Task<std::optional<ToastCollection>> FindToastCollectionAsync(
        std::string id) = 0;
    // Adds the collection, or replaces the one of the same id.
    [[nodiscard]] virtual Task<void> SaveToastCollectionAsync(ToastCollection collection) = 0;
    // Removes the collection and its toasts; an unknown id is no error.
    [[nodiscard]] virtual Task<void> RemoveToastCollectionAsync(std::string id) = 0;
    [[nodiscard]] virtual Task<void> RemoveAllToastCollectionsAsync() = 0;
};

class IToastNotificationManagerForUser {
public:
    IToastNotificationManagerForUser() = default;
    IToastNotificationManagerForUser(const IToastNotificationManagerForUser&) = delete;
    IToastNotificationManagerForUser& operator=(const IToastNotificationManagerForUser&) = delete;
    virtual ~IToastNotificationManagerForUser() = default;

    // Null when no collection of that id exists.
    [[nodiscard]] virtual Task<std::shared_ptr<IToastNotifier>>
    GetToastNotifierForToastCollectionIdAsync(std::string collectionId) = 0;
    // Null when no collection of that id exists.
    [[nodiscard]] virtual Task<std::shared_ptr<IToastNotificationHistory>>
    GetHistoryForToastCollectionIdAsync(std::string collectionId) = 0;
    [[nodiscard]] virtual std::shared_ptr<IToastCollectionManager> GetToastCollectionManager() = 0;
};

// The content of one badge update.
class BadgeNotification final {
public:
    explicit BadgeNotification(XmlDocument content) : content_(std::move(content)) {}
    [[nodiscard]] const XmlDocument& Content() const noexcept { return content_; }

private:
    XmlDocument content_;
};

class IBadgeUpdater {
public:
    IBadgeUpdater() = default;
    IBadgeUpdater(const IBadgeUpdater&) = delete;
    IBadgeUpdater& operator=(const IBadgeUpdater&) = delete;
    virtual ~IBadgeUpdater() = default;

    virtual void Update(const BadgeNotification& badge) = 0;
};

class IToastPlatform {
public:
    IToastPlatform() = default;
    IToastPlatform(const IToastPlatform&) = delete;
    IToastPlatform& operator=(const IToastPlatform&) = delete;
    virtual ~IToastPlatform() = default;

    // The application's default notifier and its history.
    [[nodiscard]] virtual std::shared_ptr<IToastNotifier> CreateToastNotifier() = 0;
    [[nodiscard]] virtual std::shared_ptr<IToastNotificationHistory> History() = 0;
    // The current user's manager, for toast collections.
    [[nodiscard]] virtual std::shared_ptr<IToastNotificationManagerForUser> GetDefault() = 0;
    [[nodiscard]] virtual std::shared_ptr<IBadgeUpdater> CreateBadgeUpdaterForApplication() = 0;
};

class ToastPlatform {
public:
    ToastPlatform() = delete;
    // The process's notification platform; an InMemoryToastPlatform until one is installed.
    // Never null.
    [[nodiscard]] static std::shared_ptr<IToastPlatform> Current();
    // Installs `platform` (null: a fresh InMemoryToastPlatform) and returns the one it replaced.
    static std::shared_ptr<IToastPlatform> SetCurrent(std::shared_ptr<IToastPlatform> platform);
};

enum class BadgeTemplateType : std::int32_t {
    BadgeGlyph = 0,
    BadgeNumber = 1,
};

class BadgeUpdateManager {
public:
    BadgeUpdateManager() = delete;
    // A fresh "<badge value=""/>" document (the same for both kinds).
    [[nodiscard]] static XmlDocument GetTemplateContent(BadgeTemplateType type);
    // The application's badge updater of the current platform.
    [[nodiscard]] static std::shared_ptr<IBadgeUpdater> CreateBadgeUpdaterForApplication();
};

// The toast templates the app uses, with the platform's numbers.
enum class ToastTemplateType : std::int32_t {
    ToastText01 = 4,  // one text element, wrapped over up to three lines
};

class ToastNotificationManager {
public:
    ToastNotificationManager() = delete;
    // A fresh document of the template, its text elements empty. Throws
    // plat::ArgumentOutOfRangeException for a template this layer does not know.
    [[nodiscard]] static XmlDocument GetTemplateContent(ToastTemplateType type);
    // The application's default notifier of the current platform.
    [[nodiscard]] static std::shared_ptr<IToastNotifier> CreateToastNotifier();
};

}  // namespace plat::notifications
