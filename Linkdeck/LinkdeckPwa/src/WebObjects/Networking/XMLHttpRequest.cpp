/*
 * Implements a script-style HTTP request on clients borrowed from a class-wide provider. Create
 * registers the object, Open sets method and URL, and Send detaches RunSend, which borrows a
 * client, awaits RunRequest, lets ReadResponse store the body and ends in Done. A class-wide
 * switch gates creation, opening and sending, and turning it off disposes the registered requests.
 * Class state and object state have separate mutexes, taken one after the other and not nested,
 * and script handlers run with neither held by the caller.
 */
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Networking/HttpStatusCodeNames.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::Networking {
namespace {

using Brindlewave::UiCommon::Logger;

// The class-wide state; the mutex guards all but `enabled`.
struct ClassState {
    // Atomic so it can be read without the mutex; false until MakeAvailable runs.
    std::atomic<bool> enabled{false};
    std::mutex mutex;
    std::string environment;
    std::shared_ptr<IHttpClientProvider> provider;
    // Weak: a running send holds its own instance, so one script dropped can still go.
    std::vector<std::weak_ptr<XMLHttpRequest>> allocated;
};

// A local static is built on first use, and the language makes that first use safe across threads.
ClassState& State() {
    static ClassState state;
    return state;
}

[[nodiscard]] std::string Lower(std::string_view text) {
    std::string lowered(text);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// A prefix test on the lowered name, so capitals don't matter and longer names with the same
// beginning match too.
[[nodiscard]] bool StartsWithContentType(std::string_view name) {
    return Lower(name).starts_with(XMLHttpRequest::HeaderTypeContentType);
}

// Expects a type already in lower case. image/png and application/octet-stream count as bytes;
// application/json and text/html as text.
[[nodiscard]] bool IsByteBody(const std::string& loweredType) {
    const auto has = [&loweredType](std::string_view part) {
        return loweredType.find(part) != std::string::npos;
    };
    return has("image") || has("video") || has("audio") || (has("application") && !has("json"));
}

[[noreturn]] void Fail(std::string_view message) {
    throw plat::InvalidOperationException(std::string(message));
}

}  // namespace

XMLHttpRequest::XMLHttpRequest(Passkey) {}

XMLHttpRequest::~XMLHttpRequest() { LeaveAllocated(); }

std::shared_ptr<XMLHttpRequest> XMLHttpRequest::Create() {
    auto& state = State();
    if (!state.enabled) {
        Logger::Log("XMLHttpRequest was attempted to be created when not available");
        Fail(kNotAvailable);
    }
    // make_shared needs a constructor it can reach, so that one is public and asks for a Passkey.
    auto instance = std::make_shared<XMLHttpRequest>(Passkey{});
    std::lock_guard lock(state.mutex);
    state.allocated.push_back(instance);
    return instance;
}

void XMLHttpRequest::MakeAvailable() {
    Logger::LogFunction();
    State().enabled = true;
}

plat::Task<void> XMLHttpRequest::MakeUnavailable() {
    Logger::LogFunction();
    auto& state = State();
    // Switched off before the list is taken, so calls made from now on are already turned away
    // while the old requests are disposed.
    state.enabled = false;
    std::vector<std::weak_ptr<XMLHttpRequest>> instances;
    {
        std::lock_guard lock(state.mutex);
        // The list is swapped out because Dispose calls LeaveAllocated, which locks this same
        // non-recursive mutex.
        instances.swap(state.allocated);
    }
    return plat::Run([instances = std::move(instances)] {
        Logger::Log("MakeUnavailable task begin");
        for (const auto& weak : instances) {
            // The lock gives a strong reference that holds the object through Dispose; requests
            // already gone are skipped.
            if (const auto instance = weak.lock()) {
                Logger::Log("MakeUnavailable - before disposing instance");
                instance->Dispose();
                Logger::Log("MakeUnavailable - after disposing instance");
            }
        }
        Logger::Log("MakeUnavailable task end");
    });
}

void XMLHttpRequest::SetHttpClientProvider(std::shared_ptr<IHttpClientProvider> provider) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.provider = std::move(provider);
}

void XMLHttpRequest::SetLocation(const std::string& text) {
    std::string_view location = text;
    // Trailing slashes go because Open appends paths that start with one: "host//" becomes "host",
    // and "/a" then gives "host/a".
    while (!location.empty() && location.back() == '/') {
        location.remove_suffix(1);
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.environment = std::string(location);
}

XHREventHandler XMLHttpRequest::Onreadystatechange() const {
    std::lock_guard lock(mutex_);
    return onreadystatechange_;
}
void XMLHttpRequest::SetOnreadystatechange(XHREventHandler handler) {
    std::lock_guard lock(mutex_);
    onreadystatechange_ = std::move(handler);
}
// The state is atomic, so script can read it without the mutex.
std::int32_t XMLHttpRequest::ReadyState() const noexcept {
    return static_cast<std::int32_t>(readyState_.load());
}
XMLHttpRequest::ResponseValue XMLHttpRequest::Response() const {
    std::lock_guard lock(mutex_);
    return response_;
}
std::string XMLHttpRequest::ResponseText() const {
    std::lock_guard lock(mutex_);
    return responseText_;
}
std::string XMLHttpRequest::ResponseType() const {
    std::lock_guard lock(mutex_);
    return responseType_;
}
void XMLHttpRequest::SetResponseType(const std::string& type) {
    std::lock_guard lock(mutex_);
    responseType_ = type;
}
std::int32_t XMLHttpRequest::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}
std::optional<std::string> XMLHttpRequest::StatusText() const {
    std::lock_guard lock(mutex_);
    return statusText_;
}
bool XMLHttpRequest::WithCredentials() const {
    std::lock_guard lock(mutex_);
    return withCredentials_;
}
void XMLHttpRequest::SetWithCredentials(bool value) {
    std::lock_guard lock(mutex_);
    withCredentials_ = value;
}

std::string XMLHttpRequest::GetAllResponseHeaders() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& [name, value] : responseHeaders_) {
        // Each line ends in CRLF, the last one included; with no headers the result is empty.
        all += name + ": " + value + "\r\n";
    }
    return all;
}

std::optional<std::string> XMLHttpRequest::GetResponseHeader(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = responseHeaders_.find(name);
    if (found == responseHeaders_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void XMLHttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Setting a name again replaces its value. RunRequest works on a copy, so a change made after
    // that copy counts for a later send only.
    requestHeaders_[name] = value;
}

void XMLHttpRequest::Open(const std::string& method, const std::string& url) {
    auto& state = State();
    if (!state.enabled) {
        return;
    }
    std::string target = url;
    // Only paths with a leading slash get the environment in front; other URLs are parsed as
    // given.
    if (target.starts_with('/')) {
        Logger::Log("Adding env to URL");
        std::lock_guard lock(state.mutex);
        target = state.environment + target;
    }
    Logger::LogPrivate("Setting URL to " + target);
    {
        std::lock_guard lock(mutex_);
        httpMethod_ = method;
    }
    try {
        auto parsed = plat::net::Uri::Parse(target);
        {
            std::lock_guard lock(mutex_);
            uri_ = std::move(parsed);
        }
        // Called after the lock is released, since raising the event takes mutex_ again to read
        // the handler. A URL that fails to parse is logged and leaves the request Unsent, so a
        // following Send throws.
        SetReadyState(ReadyStateValues::Opened);
    } catch (const std::exception& error) {
        Logger::Log("Failed url assembley: " + std::string(error.what()) + " url:" + target);
        SetReadyState(ReadyStateValues::Unsent);
    }
}

void XMLHttpRequest::Send(const std::string& data) {
    if (!State().enabled) {
        return;
    }
    // A running send stays Opened until headers arrive: a second one would share its client.
    if (readyState_ != ReadyStateValues::Opened || pendingSend_.exchange(true)) {
        Fail(kInvalidState);
    }
    // The coroutine gets its own reference to the object and its own copy of data, as both must
    // outlast this call.
    plat::Detach(RunSend(shared_from_this(), data));
}

plat::Task<void> XMLHttpRequest::RunSend(std::shared_ptr<XMLHttpRequest> self, std::string data) {
    Logger::LogFunction("Send");
    std::int32_t status = 400;
    std::string failure;
    std::shared_ptr<IHttpClientProvider> provider;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // Copied so that Allocate runs without the class lock; a provider set later serves later
        // sends.
        provider = state.provider;
    }
    if (!provider) {
        // Nothing to send with: the object stays Opened, and may send once a provider is set.
        self->pendingSend_ = false;
        co_return;
    }
    try {
        std::shared_ptr<IHttpClientContainer> container = provider->Allocate();
        {
            std::lock_guard lock(self->mutex_);
            // Stored on the object so that Dispose can reach the client while the request is still
            // running.
            self->pendingClient_ = container;
        }
        auto response = co_await self->RunRequest(container->Client(), data);
        // No response means the method isn't supported. A response that arrives after the class
        // was switched off is dropped and reported the same way.
        if (!response || !State().enabled) {
            status = kUnavailableStatus;
        } else {
            status = self->ReadResponse(*response);
        }
    } catch (const std::exception& error) {
        failure = error.what();
        status = kUnavailableStatus;
    }

    // Done before the final event, because a handler that sends again may put a new client into
    // pendingClient_.
    self->DisposePendingClient();
    std::string uri;
    std::string method;
    std::string text;
    {
        std::lock_guard lock(self->mutex_);
        self->status_ = status;
        self->statusText_ = HttpStatusText(status);
        uri = self->uri_ ? self->uri_->ToString() : std::string();
        method = self->httpMethod_;
        text = self->responseText_;
    }
    Logger::LogPrivate("url='" + uri + "', method='" + method + "', data='" + data +
                       " 'status='" + std::to_string(status) + "', response: " + text +
                       ", ex:" + failure);
    // The send is over before script hears of Done: its handler may open and send again.
    self->readyState_ = ReadyStateValues::Done;
    self->pendingSend_ = false;
    // Raised apart from storing the state: SetReadyState would call the handler with pendingSend_
    // still true, and a Send from it would throw.
    self->RaiseReadyStateChange(ReadyStateValues::Done);
    self->LeaveAllocated();
}

// Takes references because RunSend's frame owns both the client's container and the data while it
// waits here.
plat::Task<std::optional<plat::net::HttpResponseMessage>> XMLHttpRequest::RunRequest(
    plat::net::HttpClient& client, const std::string& data) {
    std::map<std::string, std::string> headers;
    plat::net::HttpRequestMessage request;
    {
        std::lock_guard lock(mutex_);
        // Everything needed is copied under the lock, which is released before the wait.
        headers = requestHeaders_;
        request.Method = httpMethod_;
        request.RequestUri = uri_ ? uri_->ToString() : std::string();
    }
    std::optional<std::string> contentType;
    for (const auto& [name, value] : headers) {
        if (StartsWithContentType(name)) {
            // The content type describes the body, so it is held back from the client's headers
            // and used only where a body is sent: "application/json" goes out as
            // "application/json; charset=utf-8".
            contentType = value;
        } else {
            client.DefaultRequestHeaders().Insert(name, value);
        }
    }
    if (request.Method == "PATCH" || request.Method == "POST") {
        request.Method = "POST";
        request.Content = std::vector<std::uint8_t>(data.begin(), data.end());
        request.ContentHeaders.Insert(
            "Content-Type", (contentType ? *contentType : std::string("text/plain")) +
                                "; charset=utf-8");
    } else if (request.Method != "GET" && request.Method != "DELETE") {
        // Methods are compared exactly, so even "get" in lower case ends here and nothing is sent.
        co_return std::nullopt;
    }
    const auto token = CallToken();
    auto response = co_await client.SendRequestAsync(std::move(request), token);
    co_return response;
}

std::int32_t XMLHttpRequest::ReadResponse(const plat::net::HttpResponseMessage& response) {
    Logger::LogFunction();
    std::optional<std::string> contentType;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, value] : response.ContentHeaders) {
            responseHeaders_[name] = value;
            if (StartsWithContentType(name)) {
                contentType = value;
            }
        }
    }
    // Raised between the two locked blocks: the handler can already read headers, but this
    // response's body isn't stored yet.
    SetReadyState(ReadyStateValues::HeadersReceived);
    if (!contentType) {
        return response.StatusCode;
    }
    const std::string lowered = Lower(*contentType);
    std::lock_guard lock(mutex_);
    Logger::Log("rquested response type " + responseType_);
    Logger::Log("http response type " + lowered);
    responseText_.clear();
    // The response header decides between bytes and text, not the type script asked for.
    // responseType_ is filled in only when empty, so script's own choice stays.
    if (IsByteBody(lowered)) {
        response_ = response.Content;
        if (responseType_.empty()) {
            responseType_ = "arraybuffer";
        }
    } else {
        responseText_.assign(response.Content.begin(), response.Content.end());
        response_ = responseText_;
        if (responseType_.empty()) {
            responseType_ = "text";
        }
    }
    Logger::Log("Posted response type " + responseType_);
    return response.StatusCode;
}

void XMLHttpRequest::SetReadyState(ReadyStateValues state) {
    readyState_ = state;
    RaiseReadyStateChange(state);
}

void XMLHttpRequest::RaiseReadyStateChange(ReadyStateValues state) {
    Logger::Log("Ready state changed to " + std::to_string(static_cast<std::int32_t>(state)));
    // Works on a copy, so the handler may replace itself while it runs. A standard exception it
    // throws is logged and goes no further, which lets RunSend finish its remaining steps.
    const auto handler = Onreadystatechange();
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        Logger::LogPrivate(std::string("cannot invoke readstatechanged: ") + error.what());
    }
}

void XMLHttpRequest::DisposePendingClient() {
    std::shared_ptr<IHttpClientContainer> client;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock means a container is disposed once, whichever of RunSend and
        // Dispose gets here first.
        client.swap(pendingClient_);
    }
    if (client) {
        client->Dispose();
    }
}

void XMLHttpRequest::LeaveAllocated() {
    const std::weak_ptr<XMLHttpRequest> self = weak_from_this();
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Weak pointers have no equality test; when neither orders before the other they share an
    // owner. That still works for an expired pointer, so the destructor can use it. Other expired
    // entries are swept out on the way.
    std::erase_if(state.allocated, [&self](const std::weak_ptr<XMLHttpRequest>& entry) {
        return entry.expired() || (!entry.owner_before(self) && !self.owner_before(entry));
    });
}

plat::CancellationToken XMLHttpRequest::CallToken() const {
    std::lock_guard lock(mutex_);
    if (!cancellationSource_) {
        throw plat::ObjectDisposedException("The CancellationTokenSource has been disposed.");
    }
    return cancellationSource_->Token();
}

// Leaves the list, cancels the running call, then disposes its client.
void XMLHttpRequest::Dispose() {
    Logger::LogFunction();
    LeaveAllocated();
    std::optional<plat::CancellationTokenSource> source;
    {
        std::lock_guard lock(mutex_);
        source = cancellationSource_;
    }
    // Outside the lock: the running call's cancellation callbacks run here.
    if (source) {
        source->Cancel();
    }
    DisposePendingClient();
    pendingSend_ = false;
    std::lock_guard lock(mutex_);
    // The empty source marks the object as disposed: CallToken throws from now on, so a later
    // request can't reach the network.
    cancellationSource_.reset();
}

}  // namespace LinkdeckPwa::WebObjects::Networking
