#pragma once

// The HTTP client's protocol filter: the TLS trust it applies and the hook through which a
// component inspects every server certificate.
//
// ServerCustomValidationRequested is raised once per TLS handshake (every new connection:
// TLS sessions are not resumed), on the HTTP worker thread, synchronously: the handshake
// waits for the handler. The arguments carry the request's method and URI (a redirect's new
// connection carries its own), the server's certificate, the intermediates it sent after it,
// and the errors of the chain and host checks. A handler may Reject(); a chain or host error
// fails the handshake whatever the handler answers, but the handler still sees the errors.
//
// Dispose() removes every handler under the filter's lock, which every raise holds, so no
// handler call starts after Dispose returns and none is under way then. A handler must not
// dispose its own filter. Requests in flight hold the filter by shared_ptr.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "plat/Event.h"
#include "plat/net/Http.h"
#include "plat/net/HttpCookieManager.h"
#include "plat/security/X509Certificate.h"

namespace plat::net {

// The platform's chain validation results.
enum class ChainValidationResult : std::int32_t {
    Success = 0,
    Untrusted = 1,
    Revoked = 2,
    Expired = 3,
    IncompleteChain = 4,
    InvalidSignature = 5,
    WrongUsage = 6,
    InvalidName = 7,
    InvalidCertificateAuthorityPolicy = 8,
    BasicConstraintsError = 9,
    UnknownCriticalExtension = 10,
    RevocationInformationMissing = 11,
    RevocationFailure = 12,
    OtherErrors = 13,
};
// The enumerator's name ("Untrusted", ...).
[[nodiscard]] std::string_view ToString(ChainValidationResult result) noexcept;

enum class SocketSslErrorSeverity : std::int32_t {
    None = 0,
    Ignorable = 1,
    Fatal = 2,
};

// Kept for the platform's shape: the handler runs synchronously, so completing a deferral
// only records that the handler is done.
class Deferral {
public:
    void Complete() noexcept { completed_ = true; }
    [[nodiscard]] bool IsCompleted() const noexcept { return completed_; }

private:
    bool completed_ = false;
};

class HttpServerCustomValidationRequestedEventArgs {
public:
    HttpServerCustomValidationRequestedEventArgs(
        HttpRequestMessage request, security::X509Certificate serverCertificate,
        std::vector<security::X509Certificate> intermediates,
        std::vector<ChainValidationResult> errors,
        std::vector<security::X509Certificate> verifiedChain = {});

    [[nodiscard]] const HttpRequestMessage& RequestMessage() const noexcept { return request_; }
    [[nodiscard]] const security::X509Certificate& ServerCertificate() const noexcept {
        return serverCertificate_;
    }
    [[nodiscard]] const std::vector<security::X509Certificate>& ServerIntermediateCertificates()
        const noexcept {
        return intermediates_;
    }
    [[nodiscard]] const std::vector<ChainValidationResult>& ServerCertificateErrors()
        const noexcept {
        return errors_;
    }
    [[nodiscard]] SocketSslErrorSeverity ServerCertificateErrorSeverity() const noexcept;
    // The chain the trust check built, leaf first and trust anchor last; empty when the check
    // failed. Unlike the intermediates, it holds only what the anchors vouch for.
    [[nodiscard]] const std::vector<security::X509Certificate>& VerifiedChain() const noexcept {
        return verifiedChain_;
    }

    void Reject() noexcept { rejected_ = true; }
    [[nodiscard]] bool IsRejected() const noexcept { return rejected_; }
    [[nodiscard]] Deferral& GetDeferral() noexcept { return deferral_; }

private:
    HttpRequestMessage request_;
    security::X509Certificate serverCertificate_;
    std::vector<security::X509Certificate> intermediates_;
    std::vector<ChainValidationResult> errors_;
    std::vector<security::X509Certificate> verifiedChain_;
    bool rejected_ = false;
    Deferral deferral_;
};

class HttpBaseProtocolFilter : public std::enable_shared_from_this<HttpBaseProtocolFilter> {
public:
    struct Options {
        // A PEM file of certificates trusted besides the system's store (tests).
        std::filesystem::path extraTrustFile;
    };
    using ValidationHandler =
        std::function<void(HttpBaseProtocolFilter&, HttpServerCustomValidationRequestedEventArgs&)>;

    [[nodiscard]] static std::shared_ptr<HttpBaseProtocolFilter> Create(Options options = {});
    // The process's one cookie jar, the same for every filter.
    [[nodiscard]] static HttpCookieManager& CookieManager() { return HttpCookieManager::Instance(); }

    HttpBaseProtocolFilter(const HttpBaseProtocolFilter&) = delete;
    HttpBaseProtocolFilter& operator=(const HttpBaseProtocolFilter&) = delete;

    // ServerCustomValidationRequested. Adding after Dispose is ignored (zero token).
    EventToken AddServerCustomValidationRequested(ValidationHandler handler);
    void RemoveServerCustomValidationRequested(EventToken token);

    void Dispose();
    [[nodiscard]] bool IsDisposed() const;
    [[nodiscard]] const Options& GetOptions() const noexcept { return options_; }

    // HTTP layer: raises the event for one handshake and returns whether the handshake may
    // go on (no error and no rejection).
    [[nodiscard]] bool ValidateServer(HttpServerCustomValidationRequestedEventArgs& args);

private:
    explicit HttpBaseProtocolFilter(Options options) : options_(std::move(options)) {}

    const Options options_;
    mutable std::mutex mutex_;
    std::vector<std::pair<EventToken, std::shared_ptr<const ValidationHandler>>> handlers_;
    std::int64_t lastToken_ = 0;
    bool disposed_ = false;
};

}  // namespace plat::net
