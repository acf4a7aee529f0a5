#pragma once

// The certificate check of the app's own backend traffic, as the two event handlers it is
// hooked in with: the HTTP filter's server-validation event and the web view's
// resource-requested event.

#include <functional>
#include <memory>

#include "plat/net/HttpBaseProtocolFilter.h"
#include "plat/webview/IWebView.h"

namespace LinkdeckSession::Backend {

class CertificatePinningHandler : public std::enable_shared_from_this<CertificatePinningHandler> {
public:
    using WebViewHandler = std::function<void(plat::webview::WebResourceRequestedEventArgs&)>;

    virtual ~CertificatePinningHandler() = default;

    virtual void ValidateHttpClient(plat::net::HttpBaseProtocolFilter& filter,
                                    plat::net::HttpServerCustomValidationRequestedEventArgs& args) = 0;
    virtual void ValidateWebView(plat::webview::IWebView* webView,
                                 plat::webview::WebResourceRequestedEventArgs& args) = 0;

    // The handlers keep this one alive for as long as they are subscribed.
    [[nodiscard]] plat::net::HttpBaseProtocolFilter::ValidationHandler ToHttpClientHandler();
    [[nodiscard]] WebViewHandler ToWebViewHandler(plat::webview::IWebView* webView);
};

}  // namespace LinkdeckSession::Backend
