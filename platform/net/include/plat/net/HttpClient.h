#pragma once

// An HTTP client over libcurl. Each request runs on the thread pool with a connection of its
// own (so every TLS handshake passes the filter's validation hook), follows redirects, and
// speaks only http and https: script-supplied URLs reach this client, and curl would fetch
// file:// and others too.
//
// SendRequestAsync may be called from any thread; its task completes on a pool thread.
// Failures: ArgumentException for a URI that is not absolute http or https;
// TaskCanceledException when the token is canceled or the client disposed (noticed within
// about a second); PlatformException with the platform's code for a network or TLS failure
// (kSecurityError when the server's certificate was refused).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "plat/Cancellation.h"
#include "plat/Task.h"
#include "plat/net/Http.h"
#include "plat/net/HttpBaseProtocolFilter.h"

namespace plat::net {

// 0x80072F8F: a security error (the server's certificate was refused).
inline constexpr std::int32_t kSecurityError = -2147012721;
// 0x80072EFD: the server could not be reached.
inline constexpr std::int32_t kCannotConnect = -2147012867;
// 0x80072EE7: the server name could not be resolved.
inline constexpr std::int32_t kNameNotResolved = -2147012889;
// 0x80072EE2: the operation timed out.
inline constexpr std::int32_t kTimedOut = -2147012894;

class HttpClient {
public:
    // Throws ArgumentNullException for a null filter.
    explicit HttpClient(std::shared_ptr<HttpBaseProtocolFilter> filter);
    // Cancels the requests in flight.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Added to every request that does not set the same field itself. Copied when a request
    // starts; not to be changed while another thread sends.
    [[nodiscard]] HttpHeaders& DefaultRequestHeaders() noexcept { return defaultHeaders_; }

    [[nodiscard]] Task<HttpResponseMessage> SendRequestAsync(
        HttpRequestMessage request, CancellationToken token = CancellationToken::None());

    // Cancels the requests in flight; later sends fail with ObjectDisposedException.
    void Dispose();

    [[nodiscard]] const std::shared_ptr<HttpBaseProtocolFilter>& Filter() const noexcept {
        return filter_;
    }

private:
    std::shared_ptr<HttpBaseProtocolFilter> filter_;
    HttpHeaders defaultHeaders_;
    std::shared_ptr<std::atomic<bool>> disposed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace plat::net
