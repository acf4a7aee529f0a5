/*
 * Shows a loading image that is laid out again whenever the window changes size, and sets the
 * title bar colours both at the start and on dismissal. Create is the way to a working page: after
 * construction it subscribes to size changes, lays the image out once and applies the colours. The
 * window that supplies the bounds and the window that raises the size event are tracked
 * separately, both weakly, so the page keeps neither alive.
 */
#include "LinkdeckUniversalClient/Resources/LoadingPageZelvan.h"

#include <fmt/format.h>

#include <plat/ui/ColorHelper.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/UiUtils.h"
#include "LinkdeckSession/Resources.h"

namespace LinkdeckUniversalClient::Resources {

using Brindlewave::UiCommon::Logger;
using LinkdeckSession::ResourcesFixed;
using plat::ui::ColorHelper;

// Only loads the layout. The size subscription needs shared_from_this, which does not work before
// a shared_ptr owns the page, so Create does the rest.
LoadingPageZelvan::LoadingPageZelvan(const std::shared_ptr<plat::ui::Window>& boundsSource)
    : _boundsSource(boundsSource) {
    InitializeComponent();
    Logger::LogFunction();
}

LoadingPageZelvan::~LoadingPageZelvan() {
    // If the window is already gone, its event went with it and there is nothing to remove.
    if (const auto window = _window.lock()) {
        window->SizeChanged.Remove(_sizeChanged);
    }
}

std::shared_ptr<LoadingPageZelvan> LoadingPageZelvan::Create(std::shared_ptr<plat::ui::Window> boundsSource) {
    auto page = std::make_shared<LoadingPageZelvan>(boundsSource);
    page->SubscribeSizeChanged();
    // The size event covers later changes only, so the first layout is done by hand.
    page->UpdateLayout();
    page->ApplyColors();
    return page;
}

void LoadingPageZelvan::InitializeComponent() {
    LoadComponent(std::string(kLayout), {{kRootId, std::make_shared<plat::ui::Grid>()},
                                         {kImageId, std::make_shared<plat::ui::Image>()}});
}

void LoadingPageZelvan::Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) {
    switch (connectionId) {
        case kRootId: _root = std::dynamic_pointer_cast<plat::ui::Grid>(target); break;
        case kImageId: _image = std::dynamic_pointer_cast<plat::ui::Image>(target); break;
        default: break;
    }
}

// Listens to the current window, while UpdateLayout reads the bounds of _boundsSource, which the
// caller chose and which may be another window. The handler holds the page weakly; a strong
// pointer would let the window's event keep the page alive.
void LoadingPageZelvan::SubscribeSizeChanged() {
    const auto window = plat::ui::Window::Current();
    _window = window;
    _sizeChanged = window->SizeChanged.Add(
        [weak = std::weak_ptr(std::static_pointer_cast<LoadingPageZelvan>(shared_from_this()))](
            const plat::ui::WindowSizeChangedEventArgs&) {
            if (const auto self = weak.lock()) {
                self->UpdateLayout();
            }
        });
}

// Once the bounds window is gone, the image keeps its last position and size.
void LoadingPageZelvan::UpdateLayout() {
    if (const auto boundsSource = _boundsSource.lock()) {
        LinkdeckPwa::UiUtils::UpdateImagePositionAndSize(_image, boundsSource->Bounds());
    }
}

void LoadingPageZelvan::ApplyColors() {
    const auto background = ResourcesFixed::GetString(LoadingColorKeys::LoadingBackgroundColor);
    const auto foreground = ResourcesFixed::GetString(LoadingColorKeys::LoadingForegroundColor);
    // The foreground only reaches the title bar, on the main dispatcher; read it here so a bad
    // text fails the page instead of a posted step.
    (void)ColorHelper::ToColor(foreground);
    // Parses the background text as well, so a bad value throws before the title bar is touched.
    _root->SetBackground(plat::ui::SolidColorBrush{ColorHelper::ToColor(background)});
    LinkdeckPwa::UiUtils::SetTitleBarTheme(foreground, background, background);
}

// Selects the title bar colours for what replaces this page. With true, the TitlebarForeground and
// TitlebarBackground resources are used; with false, the offline pair. UiInitializer also passes
// false when the load event carries no value, as for the offline page.
void LoadingPageZelvan::OnDismissed(bool externalPageNavSuccess) {
    Logger::Log(fmt::format("externalPageNavSuccess={0}", externalPageNavSuccess ? "True" : "False"), "OnDismissed");
    const auto foregroundKey =
        externalPageNavSuccess ? LoadingColorKeys::TitlebarForeground : LoadingColorKeys::OfflineTitlebarForeground;
    const auto backgroundKey =
        externalPageNavSuccess ? LoadingColorKeys::TitlebarBackground : LoadingColorKeys::OfflineTitlebarBackground;
    const auto background = ResourcesFixed::GetString(backgroundKey);
    LinkdeckPwa::UiUtils::SetTitleBarTheme(ResourcesFixed::GetString(foregroundKey), background, background);
}

}  // namespace LinkdeckUniversalClient::Resources
