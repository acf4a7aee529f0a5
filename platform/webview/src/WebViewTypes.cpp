/*
 * Gives web error statuses their text and implements the deferrals that let an event handler
 * postpone what follows the event. A DeferralGate counts the deferrals taken, and its task
 * completes once Closed has been called and the count is back at zero. Each deferral works through
 * a Hold that gives its count back once, either on Complete or on destruction. Take two, call
 * Closed, and the task stays pending until the second release brings the count from 2 to 0.
 */
#include <plat/webview/WebViewTypes.h>

#include <array>
#include <utility>

namespace plat::webview {

std::string ToString(WebErrorStatus status) {
    using S = WebErrorStatus;
    // The array size must equal the number of rows: spare entries would carry a null name, from
    // which no std::string can be built.
    static constexpr std::array<std::pair<S, const char*>, 47> kNames{{
        {S::Unknown, "Unknown"},
        {S::CertificateCommonNameIsIncorrect, "CertificateCommonNameIsIncorrect"},
        {S::CertificateExpired, "CertificateExpired"},
        {S::CertificateContainsErrors, "CertificateContainsErrors"},
        {S::CertificateRevoked, "CertificateRevoked"},
        {S::CertificateIsInvalid, "CertificateIsInvalid"},
        {S::ServerUnreachable, "ServerUnreachable"},
        {S::Timeout, "Timeout"},
        {S::ErrorHttpInvalidServerResponse, "ErrorHttpInvalidServerResponse"},
        {S::ConnectionAborted, "ConnectionAborted"},
        {S::ConnectionReset, "ConnectionReset"},
        {S::Disconnected, "Disconnected"},
        {S::HttpToHttpsOnRedirection, "HttpToHttpsOnRedirection"},
        {S::HttpsToHttpOnRedirection, "HttpsToHttpOnRedirection"},
        {S::CannotConnect, "CannotConnect"},
        {S::HostNameNotResolved, "HostNameNotResolved"},
        {S::OperationCanceled, "OperationCanceled"},
        {S::RedirectFailed, "RedirectFailed"},
        {S::UnexpectedStatusCode, "UnexpectedStatusCode"},
        {S::UnexpectedRedirection, "UnexpectedRedirection"},
        {S::UnexpectedClientError, "UnexpectedClientError"},
        {S::UnexpectedServerError, "UnexpectedServerError"},
        {S::MultipleChoices, "MultipleChoices"},
        {S::MovedPermanently, "MovedPermanently"},
        {S::Found, "Found"},
        {S::SeeOther, "SeeOther"},
        {S::NotModified, "NotModified"},
        {S::UseProxy, "UseProxy"},
        {S::TemporaryRedirect, "TemporaryRedirect"},
        {S::PermanentRedirect, "PermanentRedirect"},
        {S::BadRequest, "BadRequest"},
        {S::Unauthorized, "Unauthorized"},
        {S::PaymentRequired, "PaymentRequired"},
        {S::Forbidden, "Forbidden"},
        {S::NotFound, "NotFound"},
        {S::MethodNotAllowed, "MethodNotAllowed"},
        {S::NotAcceptable, "NotAcceptable"},
        {S::ProxyAuthenticationRequired, "ProxyAuthenticationRequired"},
        {S::RequestTimeout, "RequestTimeout"},
        {S::Conflict, "Conflict"},
        {S::Gone, "Gone"},
        {S::InternalServerError, "InternalServerError"},
        {S::NotImplemented, "NotImplemented"},
        {S::BadGateway, "BadGateway"},
        {S::ServiceUnavailable, "ServiceUnavailable"},
        {S::GatewayTimeout, "GatewayTimeout"},
        {S::HttpVersionNotSupported, "HttpVersionNotSupported"},
    }};
    for (const auto& [value, name] : kNames) {
        if (value == status) {
            return name;
        }
    }
    // A value without a row is shown as its number.
    return std::to_string(static_cast<std::int32_t>(status));
}

// One taken deferral. It refers to the gate weakly, so completing it after the gate is gone has no
// effect.
class Deferral::Hold {
public:
    explicit Hold(std::weak_ptr<detail::DeferralGate> gate) : gate_(std::move(gate)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { Complete(); }
    void Complete() {
        // The exchange lets only the first caller through, so an explicit Complete followed by the
        // destructor, or two threads at once, lowers the count by one.
        if (!completed_.exchange(true)) {
            if (const auto gate = gate_.lock()) {
                gate->Release();
            }
        }
    }

private:
    std::weak_ptr<detail::DeferralGate> gate_;
    std::atomic<bool> completed_{false};
};

void Deferral::Complete() {
    // A default-constructed Deferral has no hold, and completing it does nothing.
    if (hold_) {
        hold_->Complete();
    }
}

namespace detail {

Deferral DeferralGate::Take() {
    std::lock_guard lock(mutex_);
    ++outstanding_;
    // weak_from_this needs the gate to be owned by a shared_ptr; otherwise the hold could never
    // release its count.
    return Deferral(std::make_shared<Deferral::Hold>(weak_from_this()));
}

// Ends the taking phase and returns the task to wait on, which is already complete if no deferral
// is outstanding.
Task<void> DeferralGate::Closed() {
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        done = outstanding_ == 0;
    }
    // Settled outside the lock, so that code continuing from the task does not run under the
    // mutex.
    if (done) {
        static_cast<void>(done_.TrySetResult());
    }
    return done_.GetTask();
}

void DeferralGate::Release() {
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        // Reaching zero before Closed does not finish the task, because a later handler may still
        // take a deferral.
        done = --outstanding_ == 0 && closed_;
    }
    if (done) {
        static_cast<void>(done_.TrySetResult());
    }
}

}  // namespace detail

}  // namespace plat::webview
