#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/Guid.h>
#include <plat/TaskCompletionSource.h>
#include <plat/net/Uri.h>
#include <plat/notifications/ToastNotification.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"

namespace LinkdeckPwa::WebObjects {

namespace {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Tasks::AsyncLock;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
namespace notifications = plat::notifications;

constexpr std::string_view kPopupOnlyWithCollection = "Popup only toasts should not use collections";

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// The HRESULT as eight upper-case hex digits of its unsigned value.
std::string HexOf(std::int32_t hresult) {
    return fmt::format("{:08X}", static_cast<std::uint32_t>(hresult));
}

// Settles a body's task; canceled when the posted work ends without having run it.
class BodyCompletion {
public:
    BodyCompletion() = default;
    BodyCompletion(const BodyCompletion&) = delete;
    BodyCompletion& operator=(const BodyCompletion&) = delete;
    ~BodyCompletion() { (void)source_.TrySetCanceled(); }

    [[nodiscard]] plat::Task<void> GetTask() const { return source_.GetTask(); }
    void Settle(std::exception_ptr failure) const {
        if (failure) {
            (void)source_.TrySetException(std::move(failure));
        } else {
            (void)source_.TrySetResult();
        }
    }

private:
    plat::TaskCompletionSource<void> source_;
};

plat::Task<void> RunLockedAndSettle(AsyncLock lock, const char* member,
                                    std::function<plat::Task<void>()> body,
                                    std::shared_ptr<BodyCompletion> done) {
    std::exception_ptr failure;
    try {
        co_await lock.InvokeTaskLocked(std::move(body), member);
    } catch (...) {
        failure = std::current_exception();
    }
    done->Settle(failure);
}

// Absolute URIs must parse; anything else without control characters is a relative one.
std::optional<std::string> ParseIconUri(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
    }
    const auto colon = text.find(':');
    const auto slash = text.find_first_of("/?#");
    const bool hasScheme = colon != std::string::npos && colon > 0 &&
                           (slash == std::string::npos || colon < slash);
    if (!hasScheme) {
        return text;
    }
    try {
        return plat::net::Uri::Parse(text).ToString();
    } catch (const plat::Exception&) {
        return std::nullopt;
    }
}

// The failure handling RemoveToast and RemoveAllToasts share, called inside their catch block:
// the RPC-unavailable HRESULT is logged and reported, any other failure is thrown on.
void AbsorbRpcUnavailable(const std::exception& e, std::string_view what, const char* member) {
    const auto hresult = ExceptionUtils::HResultOf(e);
    if (hresult != notifications::kRpcServerUnavailableHResult) {
        throw;
    }
    Logger::Log(level_enum::warn,
                fmt::format("{0}. Exception: {1}. hresult=0x:{2}", what,
                            ExceptionUtils::FormatException(e), HexOf(hresult)),
                member);
    ErrorReporter::ReportException(std::current_exception());
}

}  // namespace

GenericToastCreator::GenericToastCreator()
    : GenericToastCreator(notifications::ToastPlatform::Current(), plat::DefaultClock()) {}

GenericToastCreator::GenericToastCreator(std::shared_ptr<notifications::IToastPlatform> platform,
                                         std::shared_ptr<plat::IClock> clock)
    : platform_(std::move(platform)), clock_(std::move(clock)) {
    if (!platform_ || !clock_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'platform')");
    }
}

std::string GenericToastCreator::ARG_ACTIVATION_TYPE() {
    return std::string(kArgActivationType);
}

std::string GenericToastCreator::ARG_DATA() {
    return std::string(kArgData);
}

std::string GenericToastCreator::ARG_TOAST_TYPE() {
    return std::string(kArgToastType);
}

std::optional<std::string> GenericToastCreator::BuildActivationString(
    ActivationType activationType, ToastType toastType, std::optional<std::string> data) {
    return BuildToastActivationString(activationType, toastType, data);
}

plat::Task<void> GenericToastCreator::RunOnMainThreadLocked(const char* member,
                                                            std::function<plat::Task<void>()> body) {
    auto done = std::make_shared<BodyCompletion>();
    auto task = done->GetTask();
    auto onMainThread = [lock = _lock, member, body = std::move(body), done = std::move(done)] {
        return RunLockedAndSettle(lock, member, body, done);
    };
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(std::move(onMainThread), true);
    return task;
}

plat::Task<void> GenericToastCreator::ShowToastV3(ToastType type, std::string tag,
                                                  std::string xmlString, bool showInActionCenter,
                                                  std::int64_t expireTime, bool supressPopup,
                                                  std::string collectionId) {
    auto body = [self = shared_from_this(), type, tag = std::move(tag),
                 xmlString = std::move(xmlString), showInActionCenter, expireTime, supressPopup,
                 collectionId = std::move(collectionId)]() -> plat::Task<void> {
        Logger::Log(fmt::format("popup={0} type={1}, collectionId={2}, showInAC={3}, expireTime={4}",
                                BoolText(!supressPopup), ToString(type), collectionId,
                                BoolText(showInActionCenter), expireTime),
                    "ShowToastV3");
        Logger::LogPrivate("tag=" + tag + ", xml=" + xmlString, "ShowToastV3");
        return self->ShowToast(tag, xmlString, showInActionCenter, expireTime, supressPopup,
                               collectionId);
    };
    return RunOnMainThreadLocked("ShowToastV3", std::move(body));
}

plat::Task<void> GenericToastCreator::ShowToast(std::string tag, std::string xmlString,
                                                bool showInActionCenter, std::int64_t expireTime,
                                                bool supressPopup, std::string collectionId) {
    try {
        notifications::XmlDocument content;
        content.LoadXml(xmlString);
        auto toast = std::make_shared<notifications::ToastNotification>(content);
        toast->SetTag(tag.empty() ? plat::Guid::NewGuid().ToString() : tag);
        if (!showInActionCenter) {
            if (!collectionId.empty()) {
                throw plat::InvalidOperationException(std::string(kPopupOnlyWithCollection));
            }
            RemoveWhenDismissed(*toast, collectionId);
        }
        if (expireTime >= 0) {
            const auto now = clock_->WallNow();
            // What is left before the largest point in time (a clock before 1970 counts as 1970).
            const auto elapsed = std::max(now.time_since_epoch(), plat::WallTime::duration::zero());
            const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
                plat::WallTime::duration::max() - elapsed);
            if (expireTime > room.count()) {
                throw plat::ArgumentOutOfRangeException(
                    "The expiry lies beyond what a point in time can hold. (Parameter 'expireTime')");
            }
            toast->SetExpirationTime(now + std::chrono::milliseconds(expireTime));
        }
        toast->SetSuppressPopup(supressPopup);
        if (collectionId.empty()) {
            platform_->CreateToastNotifier()->Show(toast);
        } else {
            const auto notifier =
                co_await platform_->GetDefault()->GetToastNotifierForToastCollectionIdAsync(
                    collectionId);
            if (notifier) {
                notifier->Show(toast);
            } else {
                Logger::Log(level_enum::err, "collection " + collectionId + " doesn't exist",
                            "ShowToastV3");
            }
        }
    } catch (const std::exception& e) {
        const auto hresult = ExceptionUtils::HResultOf(e);
        const char* kind = hresult == notifications::kNotificationPlatformUnavailableHResult
                               ? "Exception"
                               : "Unexpected exception";
        Logger::Log(level_enum::warn,
                    fmt::format("Failed to show toast. {0}: {1} '{2}' hresult=0x:{3}", kind,
                                ExceptionUtils::TypeName(e), e.what(), HexOf(hresult)),
                    "ShowToastV3");
        ErrorReporter::ReportException(std::current_exception());
    } catch (...) {
        Logger::Log(level_enum::warn,
                    "Failed to show toast. Unexpected exception: unknown '' hresult=0x:" +
                        HexOf(plat::HResults::Fail),
                    "ShowToastV3");
        ErrorReporter::ReportException(std::current_exception());
    }
}

void GenericToastCreator::RemoveWhenDismissed(notifications::ToastNotification& toast,
                                              const std::string& collectionId) {
    // Weak: a toast kept in the history must not keep its creator alive.
    toast.Dismissed().Add([weak = weak_from_this(), collectionId](
                              const std::shared_ptr<notifications::ToastNotification>& sender,
                              notifications::ToastDismissalReason) {
        std::string tag;
        try {
            tag = sender->Tag();
        } catch (...) {
            Logger::Log(level_enum::err,
                        "failed fetching sender tag - not removing notification: " +
                            ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "ShowToastV3");
            return;
        }
        if (const auto self = weak.lock()) {
            // Not awaited: the removal dispatches itself to the UI thread.
            (void)self->RemoveToast(tag, collectionId);
        }
    });
}

plat::Task<void> GenericToastCreator::RemoveToast(std::string tag, std::string collectionId) {
    Logger::Log("tag=" + tag + ", collectionId=" + collectionId, "RemoveToast");
    auto body = [self = shared_from_this(), tag = std::move(tag),
                 collectionId = std::move(collectionId)] {
        return self->RemoveToastLocked(tag, collectionId);
    };
    return RunOnMainThreadLocked("RemoveToast", std::move(body));
}

plat::Task<void> GenericToastCreator::RemoveToastLocked(std::string tag, std::string collectionId) {
    try {
        if (collectionId.empty()) {
            platform_->History()->Remove(tag);
        } else {
            const auto history =
                co_await platform_->GetDefault()->GetHistoryForToastCollectionIdAsync(collectionId);
            if (history) {
                history->Remove(tag);
            }
        }
    } catch (const std::exception& e) {
        AbsorbRpcUnavailable(e, "Failed to remove toast", "RemoveToast");
    }
}

plat::Task<void> GenericToastCreator::RemoveToastCollection(std::string id) {
    auto body = [self = shared_from_this(), id = std::move(id)] {
        return self->RemoveToastCollectionLocked(id);
    };
    return RunOnMainThreadLocked("RemoveToastCollection", std::move(body));
}

plat::Task<void> GenericToastCreator::RemoveToastCollectionLocked(std::string id) {
    const auto manager = platform_->GetDefault()->GetToastCollectionManager();
    auto removed = manager->RemoveToastCollectionAsync(std::move(id));
    co_await removed;
}

plat::Task<void> GenericToastCreator::RemoveAllToasts(bool fromCollections) {
    Logger::LogFunction("RemoveAllToasts");
    auto body = [self = shared_from_this(), fromCollections] {
        return self->RemoveAllToastsLocked(fromCollections);
    };
    return RunOnMainThreadLocked("RemoveAllToasts", std::move(body));
}

plat::Task<void> GenericToastCreator::RemoveAllToastsLocked(bool fromCollections) {
    try {
        if (fromCollections) {
            const auto manager = platform_->GetDefault()->GetToastCollectionManager();
            co_await manager->RemoveAllToastCollectionsAsync();
        } else {
            platform_->History()->Clear();
        }
    } catch (const std::exception& e) {
        AbsorbRpcUnavailable(e, "Failed to remove all toasts", "RemoveAllToasts");
    }
}

plat::Task<void> GenericToastCreator::CreateToastCollection(std::string id, std::string title,
                                                            std::string iconUri,
                                                            std::string launchArgs) {
    auto body = [self = shared_from_this(), id = std::move(id), title = std::move(title),
                 iconUri = std::move(iconUri), launchArgs = std::move(launchArgs)] {
        return self->CreateToastCollectionLocked(id, title, iconUri, launchArgs);
    };
    return RunOnMainThreadLocked("CreateToastCollection", std::move(body));
}

plat::Task<void> GenericToastCreator::CreateToastCollectionLocked(std::string id, std::string title,
                                                                  std::string iconUri,
                                                                  std::string launchArgs) {
    Logger::LogPrivate("id=" + id + ", title=" + title + ", iconUri=" + iconUri +
                           ", launchArgs=" + launchArgs,
                       "CreateToastCollection");
    const auto manager = platform_->GetDefault()->GetToastCollectionManager();
    const auto existing = co_await manager->FindToastCollectionAsync(id);
    if (existing) {
        Logger::LogPrivate("collection already exists, args=" + existing->LaunchArgs,
                           "CreateToastCollection");
        co_return;
    }
    // Named first: g++ 12 destroys a braced temporary inside a co_await expression twice.
    notifications::ToastCollection collection{id, title, launchArgs, ParseIconUri(iconUri)};
    auto saved = manager->SaveToastCollectionAsync(std::move(collection));
    co_await saved;
}

}  // namespace LinkdeckPwa::WebObjects
