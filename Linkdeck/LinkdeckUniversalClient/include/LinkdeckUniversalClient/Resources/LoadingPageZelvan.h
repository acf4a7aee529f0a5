#pragma once

// The loading page the window shows while the web application starts: a background of the
// loading colour with the loading image placed over the bounds of the object it was given,
// kept in place on every change of the window's size.
//
// Threads: made and dismissed on the UI thread (the window raises SizeChanged there too).
// The title-bar colours are set through the main dispatcher.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <plat/Event.h>
#include <plat/ui/Grid.h>
#include <plat/ui/Image.h>
#include <plat/ui/Page.h>
#include <plat/ui/Window.h>

#include "LinkdeckUniversalClient/Resources/LoadingPage.h"

namespace LinkdeckUniversalClient::Resources {

class LoadingPageZelvan final : public plat::ui::Page, public LoadingPage {
public:
    static constexpr std::string_view kLayout = "ms-appx:///Resources/LoadingPageZelvan.xaml";
    static constexpr std::int32_t kRootId = 2;
    static constexpr std::int32_t kImageId = 3;

    // `boundsSource`: the window whose bounds place the image; null (or a window that is gone)
    // places nothing. Throws
    // plat::FormatException when a loading colour of the resources is no colour text.
    [[nodiscard]] static std::shared_ptr<LoadingPageZelvan> Create(std::shared_ptr<plat::ui::Window> boundsSource);

    // Sets the title bar to the online pair (true) or the offline pair (false).
    void OnDismissed(bool externalPageNavSuccess) override;
    void Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) override;

    [[nodiscard]] std::shared_ptr<plat::ui::Grid> Root() const { return _root; }
    [[nodiscard]] std::shared_ptr<plat::ui::Image> LoadingImage() const { return _image; }

    explicit LoadingPageZelvan(const std::shared_ptr<plat::ui::Window>& boundsSource);  // use Create
    ~LoadingPageZelvan() override;

private:
    void InitializeComponent();
    void SubscribeSizeChanged();
    void UpdateLayout();
    void ApplyColors();

    // Both windows are held weakly: the window holds the page as its content.
    std::weak_ptr<plat::ui::Window> _boundsSource;
    std::shared_ptr<plat::ui::Grid> _root;
    std::shared_ptr<plat::ui::Image> _image;
    std::weak_ptr<plat::ui::Window> _window;  // whose size changes move the image
    plat::EventToken _sizeChanged;
};

}  // namespace LinkdeckUniversalClient::Resources
