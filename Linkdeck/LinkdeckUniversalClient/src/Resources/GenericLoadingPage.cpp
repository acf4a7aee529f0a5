/*
 * A loading page with one text on a plain background, both coloured from fixed resources during
 * construction.
 */
#include "LinkdeckUniversalClient/Resources/GenericLoadingPage.h"

#include <string>

#include <plat/ui/ColorHelper.h>

#include "LinkdeckSession/Resources.h"

namespace LinkdeckUniversalClient::Resources {

using LinkdeckSession::ResourcesFixed;
using plat::ui::ColorHelper;
using plat::ui::SolidColorBrush;

GenericLoadingPage::GenericLoadingPage() {
    LoadComponent(std::string(kLayout), {{kRootId, std::make_shared<plat::ui::Grid>()},
                                         {kTextId, std::make_shared<plat::ui::TextBlock>()}});
    const auto background = ColorHelper::ToColor(ResourcesFixed::GetString(LoadingColorKeys::LoadingBackgroundColor));
    const auto foreground = ColorHelper::ToColor(ResourcesFixed::GetString(LoadingColorKeys::LoadingForegroundColor));
    // _root and _text are already set here, because LoadComponent passes the elements to Connect
    // before it returns. This happens inside the constructor, so an override of Connect in a
    // derived class would not be called.
    _root->SetBackground(SolidColorBrush{background});
    _text->SetForeground(SolidColorBrush{foreground});
}

void GenericLoadingPage::Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) {
    switch (connectionId) {
        case kRootId: _root = std::dynamic_pointer_cast<plat::ui::Grid>(target); break;
        case kTextId: _text = std::dynamic_pointer_cast<plat::ui::TextBlock>(target); break;
        default: break;
    }
}

// This page colours only its own elements and never the title bar, so it has nothing to hand over
// on dismissal, unlike LoadingPageZelvan.
void GenericLoadingPage::OnDismissed(bool /*externalPageNavSuccess*/) {}

}  // namespace LinkdeckUniversalClient::Resources
