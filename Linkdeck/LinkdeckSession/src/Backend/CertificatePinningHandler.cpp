/*
 * Wraps the two validation methods as callbacks for the HTTP filter and the web view. Each
 * callback holds a shared_ptr to the handler and so keeps it alive; the handler must already be
 * owned by one when either method runs.
 */
#include "LinkdeckSession/Backend/CertificatePinningHandler.h"

namespace LinkdeckSession::Backend {

plat::net::HttpBaseProtocolFilter::ValidationHandler
CertificatePinningHandler::ToHttpClientHandler() {
    return [self = shared_from_this()](plat::net::HttpBaseProtocolFilter& filter,
                                       plat::net::HttpServerCustomValidationRequestedEventArgs& args) {
        self->ValidateHttpClient(filter, args);
    };
}

CertificatePinningHandler::WebViewHandler CertificatePinningHandler::ToWebViewHandler(
    plat::webview::IWebView* webView) {
    // webView is held as a bare pointer, so it must outlive the callback.
    return [self = shared_from_this(), webView](plat::webview::WebResourceRequestedEventArgs& args) {
        self->ValidateWebView(webView, args);
    };
}

}  // namespace LinkdeckSession::Backend
