#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ioc/Resolver.h>
#include <plat/ui/ColorHelper.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"
#include "LinkdeckPwa/UiUtils.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"

namespace LinkdeckPwa::WebObjects::App {

using Brindlewave::UiCommon::Logger;

namespace {
// Runs `work` on `context` and completes the result with its answer or failure.
template <typename Work>
plat::Task<bool> PostForResult(const std::shared_ptr<plat::SyncContext>& context, Work work) {
    plat::TaskCompletionSource<bool> result;
    context->Post([result, work = std::move(work)]() mutable {
        try {
            work();
            result.TrySetResult(true);
        } catch (...) {
            result.TrySetException(std::current_exception());
        }
    });
    return result.GetTask();
}
}  // namespace

AppThemeManager::AppThemeManager(std::shared_ptr<ResourceProvider> resourceProvider)
    : syncContext_(RequireCurrentContext("AppThemeManager")), resourceProvider_(std::move(resourceProvider)) {}

std::shared_ptr<AppThemeManager> AppThemeManager::CreateAppThemeManager(
    std::shared_ptr<ResourceProvider> resourceProvider) {
    return std::make_shared<AppThemeManager>(std::move(resourceProvider));
}

std::shared_ptr<AppThemeManager> AppThemeManager::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<AppThemeManager>(resolver.Component<ResourceProvider>("resourceProvider"));
}

void AppThemeManager::InitAppTheme(std::shared_ptr<plat::ui::Grid> mainWindow) {
    syncContext_->Post([self = shared_from_this(), mainWindow = std::move(mainWindow)]() mutable {
        self->mainWindow_ = std::move(mainWindow);
    });
}

plat::Task<bool> AppThemeManager::SetAcrylicBackground(const std::string& colorHex, double tintOpacity) {
    return PostForResult(syncContext_, [self = shared_from_this(), colorHex, tintOpacity] {
        self->ApplyAcrylic(colorHex, tintOpacity);
    });
}

void AppThemeManager::ApplyAcrylic(const std::string& colorHex, double tintOpacity) {
    if (!mainWindow_) {
        throw plat::InvalidOperationException(kNotInitialized);
    }
    Logger::Log(fmt::format("colorHex={0} tintOpacity={1}", colorHex, tintOpacity), "SetAcrylicBackground");
    auto brush = std::make_shared<plat::ui::AcrylicBrush>();
    brush->SetBackgroundSource(plat::ui::AcrylicBackgroundSource::HostBackdrop);
    const auto color = plat::ui::ColorHelper::ToColor(colorHex);
    brush->SetTintColor(color);
    brush->SetFallbackColor(color);
    brush->SetTintOpacity(tintOpacity);
    mainWindow_->SetBackground(std::move(brush));
    Logger::Log("Done", "SetAcrylicBackground");
}

plat::Task<bool> AppThemeManager::SetTitleBarTheme(const std::string& foregroundColorHex,
                                                   const std::string& backgroundColorHex,
                                                   const std::string& backgroundInactiveHex) {
    return PostForResult(syncContext_, [foregroundColorHex, backgroundColorHex, backgroundInactiveHex] {
        UiUtils::SetTitleBarTheme(foregroundColorHex, backgroundColorHex, backgroundInactiveHex);
    });
}

}  // namespace LinkdeckPwa::WebObjects::App
