/*
 * Fetches one http or https address per call and translates the answer, or the transport error,
 * into the outcome the web view's navigation works with. Redirects are handed back, not followed,
 * so the caller decides on each hop.
 */
#include <plat/webview/HttpDocumentSource.h>

#include <plat/Exception.h>

namespace plat::webview {

namespace {

Fetched FromTransportFailure(std::int32_t code) {
    switch (code) {
        case net::kNameNotResolved:
            return Fetched::Unsuccessful(WebErrorStatus::HostNameNotResolved);
        case net::kTimedOut:
            return Fetched::Unsuccessful(WebErrorStatus::Timeout);
        default:
            return Fetched::Unsuccessful(WebErrorStatus::CannotConnect);
    }
}

Fetched FromAnswer(const net::HttpResponseMessage& response) {
    const int status = response.StatusCode;
    // A 3xx answer without a Location falls through and is reported as unsuccessful with its own
    // status, such as 304.
    if (status >= 300 && status < 400) {
        if (const auto location = response.Headers.Lookup("Location")) {
            return Fetched::Redirect(*location);
        }
    }
    if (!response.IsSuccessStatusCode()) {
        // The enum's fixed underlying type lets it hold a status that has no named member.
        return Fetched::Unsuccessful(static_cast<WebErrorStatus>(status));
    }
    const auto type = response.ContentHeaders.Lookup("Content-Type");
    return Fetched::Document(std::string(response.Content.begin(), response.Content.end()),
                             KindOfContentType(type.value_or("text/html")));
}

}  // namespace

HttpDocumentSource::HttpDocumentSource(std::shared_ptr<net::HttpClient> client) : client_(std::move(client)) {
    if (!client_) {
        throw ArgumentNullException("client");
    }
}

Task<Fetched> HttpDocumentSource::FetchAsync(std::string uri) {
    net::HttpRequestMessage request;
    request.RequestUri = std::move(uri);
    request.FollowRedirects = false;
    // The local copy lives in the coroutine's frame, so the client outlasts this object while the
    // request is under way.
    const std::shared_ptr<net::HttpClient> client = client_;
    Task<net::HttpResponseMessage> sent = client->SendRequestAsync(std::move(request));
    try {
        const net::HttpResponseMessage response = co_await sent;
        // Only a PlatformException becomes an outcome; other exceptions reach the awaiter through
        // the task.
        co_return FromAnswer(response);
    } catch (const PlatformException& e) {
        co_return FromTransportFailure(e.HResult());
    }
}

}  // namespace plat::webview
