#pragma once

// The page the window shows while content is shared to the app: an image over the loading
// colour, with the title bar painted in that colour throughout. Made by type.
//
// Threads: made and navigated to on the UI thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include <plat/ui/Brush.h>
#include <plat/ui/Page.h>

namespace LinkdeckUniversalClient::Resources {

class FileContextSharePage final : public plat::ui::Page {
public:
    static constexpr std::string_view kLayout = "ms-appx:///Resources/FileContextSharePage.xaml";
    static constexpr std::int32_t kImageBrushId = 2;

    FileContextSharePage();

    // While the window shows a page: every title-bar colour and that page's background become
    // the loading background colour. Throws plat::FormatException when the colour text of the
    // resources is no colour, before anything changed.
    void OnNavigatedTo() override;
    void Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) override;

    [[nodiscard]] std::shared_ptr<plat::ui::ImageBrush> Image() const { return _image; }

private:
    std::shared_ptr<plat::ui::ImageBrush> _image;
};

}  // namespace LinkdeckUniversalClient::Resources
