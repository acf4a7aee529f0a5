#pragma once

// The values a web view's events carry. Every event argument lives only for its raise: the
// handlers read and set it, and the web view reads the answers after the last handler.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <mutex>

#include <plat/Task.h>
#include <plat/TaskCompletionSource.h>

namespace plat::webview {

// 0x8001010E: a member was called off the thread the web view was made on.
inline constexpr std::int32_t kWrongThread = -2147417842;
// 0x80020101: the invoked script threw.
inline constexpr std::int32_t kScriptError = -2147352319;
// 0x80020006: no global function of that name.
inline constexpr std::int32_t kUnknownName = -2147352570;

// The platform's numbering: transport failures below 100, HTTP statuses by their number.
enum class WebErrorStatus : std::int32_t {
    Unknown = 0,
    CertificateCommonNameIsIncorrect = 1,
    CertificateExpired = 2,
    CertificateContainsErrors = 3,
    CertificateRevoked = 4,
    CertificateIsInvalid = 5,
    ServerUnreachable = 6,
    Timeout = 7,
    ErrorHttpInvalidServerResponse = 8,
    ConnectionAborted = 9,
    ConnectionReset = 10,
    Disconnected = 11,
    HttpToHttpsOnRedirection = 12,
    HttpsToHttpOnRedirection = 13,
    CannotConnect = 14,
    HostNameNotResolved = 15,
    OperationCanceled = 16,
    RedirectFailed = 17,
    UnexpectedStatusCode = 18,
    UnexpectedRedirection = 19,
    UnexpectedClientError = 20,
    UnexpectedServerError = 21,
    MultipleChoices = 300,
    MovedPermanently = 301,
    Found = 302,
    SeeOther = 303,
    NotModified = 304,
    UseProxy = 305,
    TemporaryRedirect = 307,
    PermanentRedirect = 308,
    BadRequest = 400,
    Unauthorized = 401,
    PaymentRequired = 402,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    NotAcceptable = 406,
    ProxyAuthenticationRequired = 407,
    RequestTimeout = 408,
    Conflict = 409,
    Gone = 410,
    InternalServerError = 500,
    NotImplemented = 501,
    BadGateway = 502,
    ServiceUnavailable = 503,
    GatewayTimeout = 504,
    HttpVersionNotSupported = 505,
};

// The member's name ("NotFound"); a value without a name gives its number.
[[nodiscard]] std::string ToString(WebErrorStatus status);

enum class FocusState : std::int32_t { Unfocused = 0, Pointer = 1, Keyboard = 2, Programmatic = 3 };

enum class WebViewPermissionType : std::int32_t {
    Geolocation = 0,
    UnlimitedIndexedDBQuota = 1,
    Media = 2,
    PointerLock = 3,
    WebNotifications = 4,
    Screen = 5,
    ImmersiveView = 6,
};

enum class WebViewPermissionState : std::int32_t { Unknown = 0, Defer = 1, Allow = 2, Deny = 3 };

struct NavigationStartingEventArgs {
    std::string Uri;
    bool Cancel = false;
};

struct NavigationCompletedEventArgs {
    std::string Uri;
    bool IsSuccess = false;
    ::plat::webview::WebErrorStatus WebErrorStatus = ::plat::webview::WebErrorStatus::Unknown;
};

struct NavigationFailedEventArgs {
    std::string Uri;
    ::plat::webview::WebErrorStatus WebErrorStatus = ::plat::webview::WebErrorStatus::Unknown;
};

struct ScriptNotifyEventArgs {
    std::string Value;
    std::string CallingUri;
};

struct PermissionRequestedEventArgs {
    WebViewPermissionType PermissionType = WebViewPermissionType::Geolocation;
    std::string Uri;
    WebViewPermissionState State = WebViewPermissionState::Unknown;
    void Allow() noexcept { State = WebViewPermissionState::Allow; }
    void Deny() noexcept { State = WebViewPermissionState::Deny; }
    void Defer() noexcept { State = WebViewPermissionState::Defer; }
};

struct WebResourceRequest {
    std::string Method = "GET";
    std::string Uri;
};

struct WebResourceResponse {
    int Status = 200;
    std::string ContentType = "text/html";
    std::string Body;
};

namespace detail {
class DeferralGate;
}

// Holds a request until completed; one dropped uncompleted counts as completed. Copies share
// one hold. Safe from any thread.
class Deferral {
public:
    Deferral() = default;
    void Complete();

private:
    friend class detail::DeferralGate;
    class Hold;
    explicit Deferral(std::shared_ptr<Hold> hold) : hold_(std::move(hold)) {}
    std::shared_ptr<Hold> hold_;
};

namespace detail {
// Counts the holds of one raise: Closed() completes once the raise is over and every hold
// is released. Its task resumes its awaiters asynchronously.
class DeferralGate : public std::enable_shared_from_this<DeferralGate> {
public:
    [[nodiscard]] Deferral Take();
    [[nodiscard]] Task<void> Closed();
    void Release();

private:
    std::mutex mutex_;
    int outstanding_ = 0;
    bool closed_ = false;
    TaskCompletionSource<void> done_{TaskCreationOptions::RunContinuationsAsynchronously};
};
}  // namespace detail

class WebResourceRequestedEventArgs {
public:
    explicit WebResourceRequestedEventArgs(WebResourceRequest request)
        : Request(std::move(request)) {}
    const WebResourceRequest Request;
    // Set by a handler: served in place of the fetch.
    std::optional<WebResourceResponse> Response;
    [[nodiscard]] Deferral GetDeferral() { return gate_->Take(); }
    [[nodiscard]] Task<void> Settled() { return gate_->Closed(); }

private:
    std::shared_ptr<detail::DeferralGate> gate_ = std::make_shared<detail::DeferralGate>();
};

}  // namespace plat::webview
