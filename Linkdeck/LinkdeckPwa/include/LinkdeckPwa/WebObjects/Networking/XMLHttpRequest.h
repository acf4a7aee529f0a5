#pragma once

// The request object the background script uses in place of a browser's: a subset of the web
// platform's XMLHttpRequest over the HTTP clients of a pluggable provider.
//
// Threads: Open, Send and the accessors run on the script engine's thread. A send resumes on
// the synchronization context of the thread that called Send (or on a pool thread without
// one) and raises the handler there for HeadersReceived and Done. Dispose may run on any
// thread while a send completes.
//
// The class-wide state (availability, location, provider, the live instances) is shared by
// every instance in the process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "plat/Cancellation.h"
#include "plat/Task.h"
#include "plat/net/Uri.h"

namespace LinkdeckPwa::WebObjects::Networking {

enum class ReadyStateValues : std::int32_t {
    Unsent = 0,
    Opened = 1,
    HeadersReceived = 2,
    Loading = 3,  // never entered
    Done = 4,
};

using XHREventHandler = std::function<void()>;

class XMLHttpRequest : public std::enable_shared_from_this<XMLHttpRequest> {
public:
    static constexpr std::string_view HeaderTypeContentType = "content-type";
    static constexpr std::string_view kNotAvailable = "not available";
    static constexpr std::string_view kInvalidState = "invalid state";
    // A send that failed, was refused or found the class disabled.
    static constexpr std::int32_t kUnavailableStatus = 503;

    // Null, text, or bytes.
    using ResponseValue = std::variant<std::monostate, std::string, std::vector<std::uint8_t>>;

    // Throws InvalidOperationException "not available" while the class is disabled.
    [[nodiscard]] static std::shared_ptr<XMLHttpRequest> Create();
    ~XMLHttpRequest();
    XMLHttpRequest(const XMLHttpRequest&) = delete;
    XMLHttpRequest& operator=(const XMLHttpRequest&) = delete;

    // Class-wide operations, called by the host.
    static void MakeAvailable();
    // Disables the class and disposes, on a worker thread, every instance still alive.
    [[nodiscard]] static plat::Task<void> MakeUnavailable();
    static void SetHttpClientProvider(std::shared_ptr<IHttpClientProvider> provider);
    // Relative URLs ("/x") are appended to it; its trailing "/" characters are dropped.
    static void SetLocation(const std::string& location);

    [[nodiscard]] XHREventHandler Onreadystatechange() const;
    void SetOnreadystatechange(XHREventHandler handler);
    [[nodiscard]] std::int32_t ReadyState() const noexcept;
    [[nodiscard]] ResponseValue Response() const;
    [[nodiscard]] std::string ResponseText() const;
    [[nodiscard]] std::string ResponseType() const;
    void SetResponseType(const std::string& type);
    [[nodiscard]] std::int32_t Status() const;
    [[nodiscard]] std::optional<std::string> StatusText() const;
    [[nodiscard]] bool WithCredentials() const;
    void SetWithCredentials(bool value);

    // "name: value\r\n" per stored content header of the responses, in name order.
    [[nodiscard]] std::string GetAllResponseHeaders() const;
    // Exact, case-sensitive name.
    [[nodiscard]] std::optional<std::string> GetResponseHeader(const std::string& name) const;
    void Open(const std::string& method, const std::string& url);
    // Throws InvalidOperationException "invalid state" unless Opened with no send running.
    void Send(const std::string& data);
    void SetRequestHeader(const std::string& name, const std::string& value);

    // Leaves the live instances, cancels a running send (which then ends with 503) and
    // disposes the cancellation source: a later send of this instance ends with 503 too.
    void Dispose();

private:
    struct Passkey {};

public:
    explicit XMLHttpRequest(Passkey);

private:
    [[nodiscard]] static plat::Task<void> RunSend(std::shared_ptr<XMLHttpRequest> self,
                                                  std::string data);
    [[nodiscard]] plat::Task<std::optional<plat::net::HttpResponseMessage>> RunRequest(
        plat::net::HttpClient& client, const std::string& data);
    [[nodiscard]] std::int32_t ReadResponse(const plat::net::HttpResponseMessage& response);
    void SetReadyState(ReadyStateValues state);
    void RaiseReadyStateChange(ReadyStateValues state);
    void DisposePendingClient();
    // Throws ObjectDisposedException once disposed.
    [[nodiscard]] plat::CancellationToken CallToken() const;
    void LeaveAllocated();

    mutable std::mutex mutex_;
    std::int32_t status_ = 0;
    std::optional<std::string> statusText_;
    ResponseValue response_;
    std::string responseText_;
    std::string responseType_;
    bool withCredentials_ = false;
    XHREventHandler onreadystatechange_;
    std::atomic<ReadyStateValues> readyState_{ReadyStateValues::Unsent};
    std::string httpMethod_;
    std::optional<plat::net::Uri> uri_;
    std::map<std::string, std::string> requestHeaders_;
    std::map<std::string, std::string> responseHeaders_;
    std::shared_ptr<IHttpClientContainer> pendingClient_;
    std::atomic<bool> pendingSend_{false};
    // Empty once disposed.
    std::optional<plat::CancellationTokenSource> cancellationSource_{std::in_place};
};

}  // namespace LinkdeckPwa::WebObjects::Networking
