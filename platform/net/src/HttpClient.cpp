#include "plat/net/HttpClient.h"

#include "CookieShare.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "plat/TaskCombinators.h"

namespace plat::net {
namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 60;

void GlobalInitOnce() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

[[nodiscard]] std::string UrlPart(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

// The scheme and host of an absolute http or https URI; throws ArgumentException otherwise.
void CheckRequestUri(const std::string& uri) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, uri.c_str(), 0) != CURLUE_OK) {
        throw ArgumentException("The request URI must be an absolute http or https URI.");
    }
    std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") {
        throw ArgumentException("The '" + scheme + "' scheme is not supported.");
    }
}

[[nodiscard]] std::string HostOf(const std::string& uri) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, uri.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    std::string host = UrlPart(url.get(), CURLUPART_HOST);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return host;
}

[[nodiscard]] bool IsIpLiteral(const std::string& host) {
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

[[nodiscard]] ChainValidationResult ToChainResult(int error) {
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return ChainValidationResult::Expired;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return ChainValidationResult::Untrusted;
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return ChainValidationResult::IncompleteChain;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
            return ChainValidationResult::InvalidSignature;
        case X509_V_ERR_CERT_REVOKED:
            return ChainValidationResult::Revoked;
        case X509_V_ERR_INVALID_PURPOSE:
            return ChainValidationResult::WrongUsage;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
            return ChainValidationResult::BasicConstraintsError;
        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
            return ChainValidationResult::UnknownCriticalExtension;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return ChainValidationResult::InvalidName;
        default:
            return ChainValidationResult::OtherErrors;
    }
}

// One request's state, shared by libcurl's callbacks on the worker thread.
struct Transfer {
    std::shared_ptr<HttpBaseProtocolFilter> filter;
    CURL* easy = nullptr;
    const HttpRequestMessage* request = nullptr;
    CancellationToken token;
    std::shared_ptr<std::atomic<bool>> clientDisposed;
    HttpResponseMessage response;
    bool refused = false;
    std::exception_ptr handlerFailure;
};

struct ChainDeleter {
    void operator()(STACK_OF(X509) * chain) const noexcept { sk_X509_pop_free(chain, X509_free); }
};

// Set for the duration of one chain check on this thread: the errors it met.
thread_local std::vector<int>* tChainErrors = nullptr;

int RecordChainError(int ok, X509_STORE_CTX* store) {
    if (ok == 0 && tChainErrors != nullptr) {
        tChainErrors->push_back(X509_STORE_CTX_get_error(store));
    }
    return 1;  // go on, so that every error is seen
}

[[nodiscard]] HttpRequestMessage CurrentRequest(const Transfer& transfer) {
    HttpRequestMessage current = *transfer.request;
    char* url = nullptr;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        current.RequestUri = url;
    }
    char* method = nullptr;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_METHOD, &method) == CURLE_OK &&
        method) {
        current.Method = method;
    }
    return current;
}

// Replaces OpenSSL's chain check for the handshake: the default check, the host check, then
// the filter's hook. Returns 1 to go on with the handshake.
int VerifyServer(X509_STORE_CTX* store, void* argument) {
    auto& transfer = *static_cast<Transfer*>(argument);
    try {
        std::vector<int> errors;
        tChainErrors = &errors;
        X509_STORE_CTX_set_verify_cb(store, RecordChainError);
        const int verified = X509_verify_cert(store);
        tChainErrors = nullptr;
        if (verified <= 0 && errors.empty()) {
            errors.push_back(X509_STORE_CTX_get_error(store));
        }

        X509* leaf = X509_STORE_CTX_get0_cert(store);
        if (leaf == nullptr) {
            transfer.refused = true;
            return 0;
        }
        HttpRequestMessage request = CurrentRequest(transfer);
        const std::string host = HostOf(request.RequestUri);
        const bool hostMatches =
            IsIpLiteral(host) ? X509_check_ip_asc(leaf, host.c_str(), 0) == 1
                              : X509_check_host(leaf, host.data(), host.size(), 0, nullptr) == 1;
        if (!hostMatches) {
            errors.push_back(IsIpLiteral(host) ? X509_V_ERR_IP_ADDRESS_MISMATCH
                                               : X509_V_ERR_HOSTNAME_MISMATCH);
        }

        std::vector<ChainValidationResult> results;
        for (const int error : errors) {
            const auto result = ToChainResult(error);
            if (std::find(results.begin(), results.end(), result) == results.end()) {
                results.push_back(result);
            }
        }
        std::vector<security::X509Certificate> intermediates;
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store)) {
            for (int k = 0; k < sk_X509_num(sent); ++k) {
                X509* certificate = sk_X509_value(sent, k);
                if (X509_cmp(certificate, leaf) != 0) {
                    intermediates.push_back(security::X509Certificate::FromNative(certificate));
                }
            }
        }

        std::vector<security::X509Certificate> verifiedChain;
        if (verified > 0 && errors.empty()) {
            const std::unique_ptr<STACK_OF(X509), ChainDeleter> built(
                X509_STORE_CTX_get1_chain(store));
            for (int k = 0; built && k < sk_X509_num(built.get()); ++k) {
                verifiedChain.push_back(
                    security::X509Certificate::FromNative(sk_X509_value(built.get(), k)));
            }
        }

        HttpServerCustomValidationRequestedEventArgs args(
            std::move(request), security::X509Certificate::FromNative(leaf),
            std::move(intermediates), std::move(results), std::move(verifiedChain));
        if (!transfer.filter->ValidateServer(args)) {
            transfer.refused = true;
            X509_STORE_CTX_set_error(
                store, errors.empty() ? X509_V_ERR_APPLICATION_VERIFICATION : errors.front());
            return 0;
        }
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    } catch (...) {
        tChainErrors = nullptr;
        transfer.handlerFailure = std::current_exception();
        transfer.refused = true;
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
}

CURLcode ConfigureTls(CURL*, void* sslContext, void* argument) {
    auto& transfer = *static_cast<Transfer*>(argument);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    const auto& extra = transfer.filter->GetOptions().extraTrustFile;
    if (!extra.empty() &&
        X509_STORE_load_file(SSL_CTX_get_cert_store(context), extra.c_str()) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set_cert_verify_callback(context, VerifyServer, &transfer);
    return CURLE_OK;
}

int OnProgress(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(argument);
    return transfer.token.IsCancellationRequested() || transfer.clientDisposed->load() ? 1 : 0;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* argument) {
    auto& transfer = *static_cast<Transfer*>(argument);
    transfer.response.Content.insert(transfer.response.Content.end(), data, data + size * count);
    return size * count;
}

[[nodiscard]] std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* argument) {
    auto& response = static_cast<Transfer*>(argument)->response;
    const std::string_view line = Trim(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim one): start over.
        response.Headers.Clear();
        response.ContentHeaders.Clear();
        response.Content.clear();
        const auto code = line.find(' ');
        const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        response.ReasonPhrase = reason == std::string_view::npos
                                    ? std::string()
                                    : std::string(Trim(line.substr(reason)));
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        // Content headers take their usual spelling whatever the server sent, so that callers
        // matching names exactly find them.
        if (const auto canonical = CanonicalContentHeaderName(name)) {
            response.ContentHeaders.Append(*canonical, value);
        } else {
            response.Headers.Append(name, value);
        }
    }
    return size * count;
}

[[noreturn]] void ThrowFor(CURLcode code, const Transfer& transfer, const char* detail) {
    if (transfer.handlerFailure) {
        std::rethrow_exception(transfer.handlerFailure);
    }
    const std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    if (transfer.refused) {
        throw PlatformException(kSecurityError, "A security error occurred: " + text);
    }
    switch (code) {
        case CURLE_ABORTED_BY_CALLBACK:
            throw TaskCanceledException();
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            throw PlatformException(kSecurityError, "A security error occurred: " + text);
        case CURLE_COULDNT_CONNECT:
            throw PlatformException(kCannotConnect, text);
        case CURLE_COULDNT_RESOLVE_HOST:
            throw PlatformException(kNameNotResolved, text);
        case CURLE_OPERATION_TIMEDOUT:
            throw PlatformException(kTimedOut, text);
        default:
            throw PlatformException(HResults::Fail, text);
    }
}

// Runs one request to its end on the calling (pool) thread.
HttpResponseMessage Perform(std::shared_ptr<HttpBaseProtocolFilter> filter,
                            const HttpRequestMessage& request, const HttpHeaders& defaults,
                            CancellationToken token,
                            std::shared_ptr<std::atomic<bool>> clientDisposed) {
    GlobalInitOnce();
    EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        throw PlatformException(HResults::Fail, "The HTTP stack could not start a request.");
    }
    Transfer transfer;
    transfer.filter = std::move(filter);
    transfer.easy = easy.get();
    transfer.request = &request;
    transfer.token = std::move(token);
    transfer.clientDisposed = std::move(clientDisposed);

    HeaderList headers(nullptr, &curl_slist_free_all);
    auto addLine = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            throw PlatformException(HResults::Fail, "Out of memory building the request.");
        }
        (void)headers.release();
        headers.reset(extended);
    };
    // "Name;" is how curl sends a field with an empty value.
    auto addHeader = [&](const std::string& name, const std::string& value) {
        addLine(value.empty() ? name + ";" : name + ": " + value);
    };
    for (const auto& [name, value] : defaults) {
        if (!request.Headers.Contains(name) && !request.ContentHeaders.Contains(name)) {
            addHeader(name, value);
        }
    }
    for (const auto& [name, value] : request.Headers) {
        addHeader(name, value);
    }
    for (const auto& [name, value] : request.ContentHeaders) {
        addHeader(name, value);
    }
    addLine("Expect:");  // removes curl's own field: no 100-continue round trip

    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.RequestUri.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    // Every connection makes a full handshake, so the validation hook sees each one.
    curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, ConfigureTls);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    AttachCookieShare(handle);

    if (request.Method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.Method != "GET" || request.Content) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }
    if (request.Content) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.Content->size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS,
                         reinterpret_cast<const char*>(request.Content->data()));
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        ThrowFor(code, transfer, errorText);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.StatusCode = static_cast<int>(status);
    return std::move(transfer.response);
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<HttpBaseProtocolFilter> filter)
    : filter_(std::move(filter)) {
    if (!filter_) {
        throw ArgumentNullException("filter");
    }
}

HttpClient::~HttpClient() {
    Dispose();
}

void HttpClient::Dispose() {
    disposed_->store(true);
}

Task<HttpResponseMessage> HttpClient::SendRequestAsync(HttpRequestMessage request,
                                                       CancellationToken token) {
    // Not a coroutine: under g++ 12, a capturing lambda handed to Run inside a co_await
    // expression of another coroutine was destroyed with corrupted captures (AddressSanitizer
    // caught it); returning Run's task directly avoids that form.
    try {
        if (disposed_->load()) {
            throw ObjectDisposedException("The HTTP client has been disposed.");
        }
        CheckRequestUri(request.RequestUri);
    } catch (...) {
        return FromException<HttpResponseMessage>(std::current_exception());
    }
    if (token.IsCancellationRequested()) {
        return FromCanceled<HttpResponseMessage>();
    }
    return Run([filter = filter_, request = std::move(request), defaults = defaultHeaders_,
                token = std::move(token), disposed = disposed_]() {
        return Perform(filter, request, defaults, token, disposed);
    });
}

}  // namespace plat::net
