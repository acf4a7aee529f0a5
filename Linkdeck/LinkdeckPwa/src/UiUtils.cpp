#include "LinkdeckPwa/UiUtils.h"

#include <plat/Exception.h>
#include <plat/ui/ApplicationView.h>
#include <plat/ui/ColorHelper.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"

namespace LinkdeckPwa {

using Brindlewave::UiCommon::Logger;

void UiUtils::SetTitleBarTheme(const std::string& foregroundColorHex, const std::string& backgroundColorHex,
                               const std::string& backgroundInactiveHex) {
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [foregroundColorHex, backgroundColorHex, backgroundInactiveHex] {
            Logger::Log("foregroundColorHex=" + foregroundColorHex + " backgroundColorHex=" +
                            backgroundColorHex + " backgroundInactive=" + backgroundInactiveHex,
                        "SetTitleBarTheme");
            auto view = plat::ui::ApplicationView::GetForCurrentView();
            auto& titleBar = view->TitleBar();
            const auto foreground = plat::ui::ColorHelper::ToColor(foregroundColorHex);
            const auto background = plat::ui::ColorHelper::ToColor(backgroundColorHex);
            const auto inactive = plat::ui::ColorHelper::ToColor(backgroundInactiveHex);
            using plat::ui::TitleBarColor;
            titleBar.Set(TitleBarColor::ButtonBackground, background);
            titleBar.Set(TitleBarColor::ButtonForeground, foreground);
            titleBar.Set(TitleBarColor::Background, background);
            titleBar.Set(TitleBarColor::Foreground, foreground);
            titleBar.Set(TitleBarColor::InactiveForeground, foreground);
            titleBar.Set(TitleBarColor::InactiveBackground, inactive);
            titleBar.Set(TitleBarColor::ButtonInactiveBackground, inactive);
        },
        true);
}

void UiUtils::UpdateImagePositionAndSize(const std::shared_ptr<plat::ui::Image>& imageToUpdate,
                                         plat::ui::Rect referenceToUse) {
    if (!imageToUpdate) {
        throw plat::ArgumentNullException("imageToUpdate");
    }
    imageToUpdate->SetCanvasLeft(referenceToUse.X);
    imageToUpdate->SetCanvasTop(referenceToUse.Y);
    imageToUpdate->SetHeight(referenceToUse.Height);
    imageToUpdate->SetWidth(referenceToUse.Width);
}

}  // namespace LinkdeckPwa
