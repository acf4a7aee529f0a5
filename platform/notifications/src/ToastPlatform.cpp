/*
 * Keeps the process-wide toast platform in an atomic slot, in-memory by default, and offers static
 * entry points that forward to whichever platform is current.
 */
#include "plat/notifications/ToastPlatform.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/notifications/InMemoryToastPlatform.h"

namespace plat::notifications {
namespace {

// Built on first use, so the in-memory platform and its thread do not start until something asks
// for them.
AtomicSharedPtr<IToastPlatform>& Slot() {
    static AtomicSharedPtr<IToastPlatform> slot(std::make_shared<InMemoryToastPlatform>());
    return slot;
}

}  // namespace

std::shared_ptr<IToastPlatform> ToastPlatform::Current() {
    return Slot().load();
}

std::shared_ptr<IToastPlatform> ToastPlatform::SetCurrent(std::shared_ptr<IToastPlatform> platform) {
    // Null puts a new, empty in-memory platform in place; the caller gets the previous one back
    // and can restore it later.
    if (!platform) {
        platform = std::make_shared<InMemoryToastPlatform>();
    }
    return Slot().exchange(std::move(platform));
}

// The template is the same whatever the type.
XmlDocument BadgeUpdateManager::GetTemplateContent(BadgeTemplateType /*type*/) {
    XmlDocument document;
    document.LoadXml(R"(<badge value=""/>)");
    return document;
}

std::shared_ptr<IBadgeUpdater> BadgeUpdateManager::CreateBadgeUpdaterForApplication() {
    // The platform is looked up on each call, but an updater already created stays with the
    // platform that made it.
    return ToastPlatform::Current()->CreateBadgeUpdaterForApplication();
}

XmlDocument ToastNotificationManager::GetTemplateContent(ToastTemplateType type) {
    // Only the one-line text template exists here; other types are refused rather than given a
    // wrong layout.
    if (type != ToastTemplateType::ToastText01) {
        throw ArgumentOutOfRangeException("type");
    }
    XmlDocument document;
    document.LoadXml(R"(<toast><visual><binding template="ToastText01"><text id="1"></text></binding></visual></toast>)");
    return document;
}

std::shared_ptr<IToastNotifier> ToastNotificationManager::CreateToastNotifier() {
    return ToastPlatform::Current()->CreateToastNotifier();
}

}  // namespace plat::notifications
