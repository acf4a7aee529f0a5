#pragma once

// Where a main-page hop's document comes from, and what a fetch gives back.

#include <string>
#include <string_view>
#include <vector>

#include <plat/Task.h>
#include <plat/webview/WebViewTypes.h>

namespace plat::webview {

enum class DocumentKind { Html, Script };

enum class FetchKind {
    Document,      // a document loads; NavigationCompleted true
    Unsuccessful,  // an empty error document loads; NavigationCompleted false, Status
    Failed,        // NavigationFailed alone
    Redirect,      // Location is the next hop
};

// The outcome of fetching one hop.
struct Fetched {
    FetchKind Kind = FetchKind::Document;
    std::string Body;
    DocumentKind Type = DocumentKind::Html;
    WebErrorStatus Status = WebErrorStatus::Unknown;
    std::string Location;

    [[nodiscard]] static Fetched Document(std::string body, DocumentKind type) {
        return {FetchKind::Document, std::move(body), type, WebErrorStatus::Unknown, {}};
    }
    [[nodiscard]] static Fetched Unsuccessful(WebErrorStatus status) {
        return {FetchKind::Unsuccessful, {}, DocumentKind::Html, status, {}};
    }
    [[nodiscard]] static Fetched Failed(WebErrorStatus status) {
        return {FetchKind::Failed, {}, DocumentKind::Html, status, {}};
    }
    [[nodiscard]] static Fetched Redirect(std::string to) {
        return {FetchKind::Redirect, {}, DocumentKind::Html, WebErrorStatus::Unknown, std::move(to)};
    }
};

// A body larger than this does not load.
inline constexpr std::size_t kMaxDocumentBytes = 4u * 1024u * 1024u;

// Fetches http and https hops. FetchAsync may complete on any thread.
class IDocumentSource {
public:
    virtual ~IDocumentSource() = default;
    [[nodiscard]] virtual Task<Fetched> FetchAsync(std::string uri) = 0;
};

// A script body by its content type ("text/javascript", "application/javascript"); anything
// else is HTML.
[[nodiscard]] DocumentKind KindOfContentType(std::string_view contentType);

// The texts of a page's inline <script> elements, in order. A small scanner, no DOM: an
// element's text ends at the first "</script" (any case), as in HTML; an unclosed element
// runs nothing.
[[nodiscard]] std::vector<std::string> InlineScripts(std::string_view html);

// `reference` resolved against the absolute `base` (RFC 3986, section 5.2).
[[nodiscard]] std::string ResolveReference(std::string_view base, std::string_view reference);

}  // namespace plat::webview
