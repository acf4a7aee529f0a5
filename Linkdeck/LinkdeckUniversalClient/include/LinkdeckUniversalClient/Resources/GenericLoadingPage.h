#pragma once

// A plain loading page: a line of text on the loading colours. Made by type; dismissing it
// changes nothing.
//
// Threads: made on the UI thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include <plat/ui/Grid.h>
#include <plat/ui/Page.h>

#include "LinkdeckUniversalClient/Resources/LoadingPage.h"

namespace LinkdeckUniversalClient::Resources {

class GenericLoadingPage final : public plat::ui::Page, public LoadingPage {
public:
    static constexpr std::string_view kLayout = "ms-appx:///Resources/GenericLoadingPage.xaml";
    static constexpr std::int32_t kRootId = 2;
    static constexpr std::int32_t kTextId = 3;

    // Throws plat::FormatException when a loading colour of the resources is no colour text.
    GenericLoadingPage();

    void OnDismissed(bool externalPageNavSuccess) override;
    void Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) override;

    [[nodiscard]] std::shared_ptr<plat::ui::Grid> Root() const { return _root; }
    [[nodiscard]] std::shared_ptr<plat::ui::TextBlock> Text() const { return _text; }

private:
    std::shared_ptr<plat::ui::Grid> _root;
    std::shared_ptr<plat::ui::TextBlock> _text;
};

}  // namespace LinkdeckUniversalClient::Resources
