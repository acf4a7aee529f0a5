#pragma once

// The web view as an element of a page's layout: it sits in the element tree like any other
// and carries the web view the page's code drives.

#include <memory>

#include <plat/ui/UIElement.h>
#include <plat/webview/IWebView.h>

namespace plat::webview {

class WebViewElement final : public ui::UIElement {
public:
    // Throws ArgumentNullException for a null web view.
    explicit WebViewElement(std::shared_ptr<IWebView> view);
    [[nodiscard]] const std::shared_ptr<IWebView>& View() const noexcept { return view_; }

private:
    const std::shared_ptr<IWebView> view_;
};

}  // namespace plat::webview
