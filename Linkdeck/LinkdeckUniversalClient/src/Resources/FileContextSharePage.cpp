/*
 * Loads a layout with a single image brush and, when navigated to, gives the title bar and the
 * page in the window the loading background colour.
 */
#include "LinkdeckUniversalClient/Resources/FileContextSharePage.h"

#include <string>

#include <plat/ui/ApplicationView.h>
#include <plat/ui/ColorHelper.h>
#include <plat/ui/Window.h>

#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/Resources/LoadingPage.h"

namespace LinkdeckUniversalClient::Resources {

FileContextSharePage::FileContextSharePage() {
    LoadComponent(std::string(kLayout), {{kImageBrushId, std::make_shared<plat::ui::ImageBrush>()}});
}

void FileContextSharePage::Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) {
    if (connectionId == kImageBrushId) {
        _image = std::dynamic_pointer_cast<plat::ui::ImageBrush>(target);
    }
}

void FileContextSharePage::OnNavigatedTo() {
    // The page coloured below is the one the window holds at this moment, which need not be this
    // object. With no content, or content that is not a Page, the title bar is left alone too.
    const auto shown = std::dynamic_pointer_cast<plat::ui::Page>(plat::ui::Window::Current()->Content());
    if (!shown) {
        return;
    }
    const auto color = plat::ui::ColorHelper::ToColor(
        LinkdeckSession::ResourcesFixed::GetString(LoadingColorKeys::LoadingBackgroundColor));
    auto& titleBar = plat::ui::ApplicationView::GetForCurrentView()->TitleBar();
    // Walks the enum by number, so it relies on the title bar colours running from 0 to
    // kTitleBarColorCount - 1 without gaps.
    for (std::size_t which = 0; which < plat::ui::kTitleBarColorCount; ++which) {
        titleBar.Set(static_cast<plat::ui::TitleBarColor>(which), color);
    }
    shown->SetBackground(plat::ui::SolidColorBrush{color});
}

}  // namespace LinkdeckUniversalClient::Resources
