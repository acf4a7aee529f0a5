/*
 * Checks the servers the app talks to. The constructor builds an HTTP client whose validation
 * event runs ValidateHttpClient, which refuses TLS errors, then insecure addresses, lets addresses
 * outside the base URI pass, and compares the public keys of the rest with the provider's
 * certificates. ValidateWebView only refuses insecure addresses. Both hold the event's deferral
 * until they return, since the event stays pending until it is completed.
 */
#include "LinkdeckSession/Backend/PinningHandler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/Networking/UrlSecurityVerifier.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"

namespace LinkdeckSession::Backend {
namespace {

using Brindlewave::UiCommon::Logger;
using plat::net::HttpServerCustomValidationRequestedEventArgs;
using plat::security::X509Certificate;

[[nodiscard]] std::string WithoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

[[nodiscard]] std::string_view SeverityName(plat::net::SocketSslErrorSeverity severity) noexcept {
    switch (severity) {
        case plat::net::SocketSslErrorSeverity::None:
            return "None";
        case plat::net::SocketSslErrorSeverity::Ignorable:
            return "Ignorable";
        case plat::net::SocketSslErrorSeverity::Fatal:
            return "Fatal";
    }
    return "Unknown";
}

// The separator depends on the text so far, not on the position: names "a" and "b" give "a, b",
// while an empty first name adds no leading comma.
template <typename Items, typename Name>
[[nodiscard]] std::string Joined(const Items& items, Name name) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) {
            text += ", ";
        }
        text += name(item);
    }
    return text;
}

[[nodiscard]] std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

[[nodiscard]] std::string NotSecureLine(std::string_view request, std::string_view uri) {
    return "REJECTED request: " + Quoted(request) + " uri not secure: " + Quoted(uri);
}

// Completes a deferral however the handler leaves.
template <typename Deferral>
class CompleteOnExit {
public:
    explicit CompleteOnExit(Deferral deferral) : deferral_(deferral) {}
    ~CompleteOnExit() { deferral_.Complete(); }
    // A copy would complete the same deferral a second time.
    CompleteOnExit(const CompleteOnExit&) = delete;
    CompleteOnExit& operator=(const CompleteOnExit&) = delete;

private:
    // Deferral may be a reference type: the HTTP handler completes the deferral owned by its
    // arguments, the web view handler one held here.
    Deferral deferral_;
};

}  // namespace

// Takes the base address from the build configuration; the other constructor accepts any address.
PinningHandler::PinningHandler(std::shared_ptr<ITrustedCertificatesProvider> certProvider)
    : PinningHandler(std::move(certProvider),
                     LocalSettings::BuildConfigurationSettings::Instance()->Url()) {}

// Nothing here catches a parse failure, so a base address that Uri::Parse refuses makes the
// construction throw.
PinningHandler::PinningHandler(std::shared_ptr<ITrustedCertificatesProvider> certProvider,
                               std::string_view baseUrl)
    : _certProvider(std::move(certProvider)),
      // The filter's Dispose, run before this object goes, stops every call into it.
      _safeHttpClient(std::make_unique<CommonUniversal::Networking::HttpClientContainer>(
          [this](plat::net::HttpBaseProtocolFilter& filter,
                 HttpServerCustomValidationRequestedEventArgs& args) {
              ValidateHttpClient(filter, args);
          })),
      _baseUri(plat::net::Uri::Parse(WithoutTrailingSlashes(std::string(baseUrl)))) {
    Logger::LogPrivate("Base uri: " + _baseUri.ToString());
}

PinningHandler::~PinningHandler() { _safeHttpClient->Dispose(); }

// False means outside the pinned address: the callers then skip the pin check instead of refusing
// the request. A URI that does not parse also counts as outside.
bool PinningHandler::ShouldValidateUri(std::string_view uri) const {
    try {
        return _baseUri.IsBaseOf(plat::net::Uri::Parse(uri));
    } catch (const std::exception&) {
        return false;
    }
}

// One match between any chain member and any trusted certificate is enough. Public keys are
// compared, not whole certificates, so a certificate renewed with the same key still matches. For
// a chain of leaf, intermediate and root, a trusted root key suffices; an empty chain never
// matches. A throw from Provide reaches the catch in ValidateHttpClient, which rejects.
bool PinningHandler::IsPinned(std::span<const X509Certificate> chain) {
    const auto& trusted = _certProvider->Provide();
    return std::any_of(chain.begin(), chain.end(), [&trusted](const X509Certificate& member) {
        const auto key = member.PublicKey();
        return std::any_of(trusted.begin(), trusted.end(), [&key](const X509Certificate& anchor) {
            return anchor.PublicKey() == key;
        });
    });
}

// Returning without Reject accepts the server, so each refusing path has to call it before
// leaving.
void PinningHandler::ValidateHttpClient(plat::net::HttpBaseProtocolFilter&,
                                        HttpServerCustomValidationRequestedEventArgs& args) {
    // Declared outside the try, so it is destroyed after the catch block has run and a Reject made
    // there still precedes Complete.
    const CompleteOnExit<plat::net::Deferral&> deferral(args.GetDeferral());
    try {
        const std::string request = args.RequestMessage().ToString();
        const std::string& uri = args.RequestMessage().RequestUri;
        // Comes before the base URI test, so certificate errors refuse a request to any host, not
        // just to the pinned one.
        if (!args.ServerCertificateErrors().empty()) {
            Logger::LogPrivate(
                "REJECTED request: " + Quoted(request) + " , cert errors: " +
                Quoted(Joined(args.ServerCertificateErrors(),
                              [](auto error) { return std::string(plat::net::ToString(error)); })) +
                ", severity: $" + std::string(SeverityName(args.ServerCertificateErrorSeverity())));
            args.Reject();
            return;
        }
        if (!Brindlewave::Networking::UrlSecurityVerifier::IsSecure(uri)) {
            Logger::LogPrivate(NotSecureLine(request, uri));
            args.Reject();
            return;
        }
        if (!ShouldValidateUri(uri)) {
            Logger::LogPrivate("SKIPPED check for: " + uri);
            return;
        }
        // The verified chain, not what the server sent: anyone can append a copy of a public
        // authority to a chain of their own.
        if (IsPinned(args.VerifiedChain())) {
            return;
        }
        Logger::LogPrivate(
            "REJECTED request: " + Quoted(request) +
            " url cert tree did not contain our trustee. server intermmediate certs: " +
            Quoted(Joined(args.ServerIntermediateCertificates(),
                          [](const X509Certificate& c) { return c.Subject(); })) +
            ", server cert: " + Quoted(args.ServerCertificate().Subject()));
        args.Reject();
    } catch (const std::exception& error) {
        // Without the trusted set nothing can be pinned: the request must not go through.
        Logger::Log(Brindlewave::UiCommon::level_enum::err,
                    std::string("cannot validate server: ") + error.what());
        args.Reject();
    }
}

// Does no pinning and leaves the response unset for secure addresses, which lets the web view load
// them as usual. There is no catch: an exception leaves to the caller, with the deferral completed
// on the way.
void PinningHandler::ValidateWebView(plat::webview::IWebView*,
                                     plat::webview::WebResourceRequestedEventArgs& args) {
    const CompleteOnExit<plat::webview::Deferral> deferral(args.GetDeferral());
    const std::string& uri = args.Request.Uri;
    if (Brindlewave::Networking::UrlSecurityVerifier::IsSecure(uri)) {
        // The web view checks TLS itself.
        if (!ShouldValidateUri(uri)) {
            Logger::LogPrivate("SKIPPED check for: " + uri);
        }
        return;
    }
    // Built only for the log line, so that it has the same form as the one from
    // ValidateHttpClient.
    plat::net::HttpRequestMessage request;
    request.Method = args.Request.Method;
    request.RequestUri = uri;
    Logger::LogPrivate(NotSecureLine(request.ToString(), uri));
    // A response set here answers the request locally with an empty 403.
    args.Response = plat::webview::WebResourceResponse{403, "text/plain", {}};
}

}  // namespace LinkdeckSession::Backend
