#include "plat/net/HttpBaseProtocolFilter.h"

#include <algorithm>
#include <array>

namespace plat::net {

std::string_view ToString(ChainValidationResult result) noexcept {
    static constexpr std::array<std::string_view, 14> kNames = {"Success",
                                                                "Untrusted",
                                                                "Revoked",
                                                                "Expired",
                                                                "IncompleteChain",
                                                                "InvalidSignature",
                                                                "WrongUsage",
                                                                "InvalidName",
                                                                "InvalidCertificateAuthorityPolicy",
                                                                "BasicConstraintsError",
                                                                "UnknownCriticalExtension",
                                                                "RevocationInformationMissing",
                                                                "RevocationFailure",
                                                                "OtherErrors"};
    const auto index = static_cast<std::size_t>(result);
    return index < kNames.size() ? kNames[index] : "OtherErrors";
}

HttpServerCustomValidationRequestedEventArgs::HttpServerCustomValidationRequestedEventArgs(
    HttpRequestMessage request, security::X509Certificate serverCertificate,
    std::vector<security::X509Certificate> intermediates, std::vector<ChainValidationResult> errors,
    std::vector<security::X509Certificate> verifiedChain)
    : request_(std::move(request)),
      serverCertificate_(std::move(serverCertificate)),
      intermediates_(std::move(intermediates)),
      errors_(std::move(errors)),
      verifiedChain_(std::move(verifiedChain)) {}

SocketSslErrorSeverity
HttpServerCustomValidationRequestedEventArgs::ServerCertificateErrorSeverity() const noexcept {
    if (errors_.empty()) {
        return SocketSslErrorSeverity::None;
    }
    // The errors a caller could choose to overlook; any other one is fatal.
    static constexpr std::array<ChainValidationResult, 6> kIgnorable = {
        ChainValidationResult::Untrusted,   ChainValidationResult::Expired,
        ChainValidationResult::InvalidName, ChainValidationResult::IncompleteChain,
        ChainValidationResult::WrongUsage,  ChainValidationResult::RevocationInformationMissing};
    const bool allIgnorable = std::all_of(errors_.begin(), errors_.end(), [](auto error) {
        return std::find(kIgnorable.begin(), kIgnorable.end(), error) != kIgnorable.end();
    });
    return allIgnorable ? SocketSslErrorSeverity::Ignorable : SocketSslErrorSeverity::Fatal;
}

std::shared_ptr<HttpBaseProtocolFilter> HttpBaseProtocolFilter::Create(Options options) {
    return std::shared_ptr<HttpBaseProtocolFilter>(new HttpBaseProtocolFilter(std::move(options)));
}

EventToken HttpBaseProtocolFilter::AddServerCustomValidationRequested(ValidationHandler handler) {
    std::lock_guard lock(mutex_);
    if (disposed_ || !handler) {
        return {};
    }
    const EventToken token{++lastToken_};
    handlers_.emplace_back(token, std::make_shared<const ValidationHandler>(std::move(handler)));
    return token;
}

void HttpBaseProtocolFilter::RemoveServerCustomValidationRequested(EventToken token) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
}

void HttpBaseProtocolFilter::Dispose() {
    std::lock_guard lock(mutex_);
    disposed_ = true;
    handlers_.clear();
}

bool HttpBaseProtocolFilter::IsDisposed() const {
    std::lock_guard lock(mutex_);
    return disposed_;
}

bool HttpBaseProtocolFilter::ValidateServer(HttpServerCustomValidationRequestedEventArgs& args) {
    std::lock_guard lock(mutex_);
    for (const auto& [token, handler] : handlers_) {
        (*handler)(*this, args);
    }
    return args.ServerCertificateErrors().empty() && !args.IsRejected();
}

}  // namespace plat::net
