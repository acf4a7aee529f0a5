/*
 * Takes shared ownership of a web view and rejects a null one with an ArgumentNullException.
 */
#include "plat/webview/WebViewElement.h"

#include "plat/Exception.h"

namespace plat::webview {

WebViewElement::WebViewElement(std::shared_ptr<IWebView> view) : view_(std::move(view)) {
    if (!view_) {
        throw ArgumentNullException("A web view element needs its web view.", "view", nullptr);
    }
}

}  // namespace plat::webview
