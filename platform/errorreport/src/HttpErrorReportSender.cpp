/*
 * Queues each event as a JSON string in Deliver and posts the strings one at a time from a single
 * worker thread, in capture order. The mutex guards the queue, the URL, the counters and the stop
 * flags, and is released while a request runs. Closing sets the stop flag and lets the worker
 * drain the queue; once the bound has passed, the abandon flag makes the worker break off the
 * current request and count the rest as dropped.
 */
#include "plat/errorreport/HttpErrorReportSender.h"

#include <curl/curl.h>

#include <memory>

namespace plat::errorreport {
namespace {

constexpr long kPollMilliseconds = 50;

// A function-local static is initialized once even when several threads construct senders at the
// same time.
void GlobalInitOnce() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
}

// Returning the full size tells libcurl that the data was consumed; a smaller number would fail
// the transfer. Without a callback libcurl would write the answer to standard output.
std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The DSN itself when it is an https URL or an http URL to a loopback host.
[[nodiscard]] std::optional<std::string> AcceptedUrl(const std::string& dsn) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, dsn.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // libcurl allocates the text, so it is copied and then released with curl_free. A part that
    // cannot be read becomes empty and matches no accepted case.
    auto part = [&](CURLUPart which) -> std::string {
        char* text = nullptr;
        if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || text == nullptr) {
            return {};
        }
        std::string copy(text);
        curl_free(text);
        return copy;
    };
    const std::string scheme = part(CURLUPART_SCHEME);
    const std::string host = part(CURLUPART_HOST);
    if (scheme == "https" && !host.empty()) {
        return dsn;
    }
    if (scheme == "http" && (host == "127.0.0.1" || host == "[::1]" || host == "localhost")) {
        return dsn;
    }
    return std::nullopt;
}

}  // namespace

HttpErrorReportSender::HttpErrorReportSender() : HttpErrorReportSender(Options{}) {}

HttpErrorReportSender::HttpErrorReportSender(Options options) : options_(options) {
    GlobalInitOnce();
    // Started in the constructor body, when every member the worker uses has been constructed.
    worker_ = std::thread([this] { Run(); });
}

HttpErrorReportSender::~HttpErrorReportSender() {
    // Closing has to happen here, while the virtual OnClose still resolves to this class and the
    // members the worker uses are alive.
    Close();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void HttpErrorReportSender::Init(std::string dsn, std::string environment, BeforeSend beforeSend) {
    {
        std::lock_guard lock(mutex_);
        // Set before the base Init lets events through; in the other order an early event would
        // find no URL and be dropped.
        url_ = AcceptedUrl(dsn);
    }
    ErrorReportClientBase::Init(std::move(dsn), std::move(environment), std::move(beforeSend));
}

// The replace handler turns invalid UTF-8 into the replacement character, where the default would
// throw and lose the event.
void HttpErrorReportSender::Deliver(const Event& event) {
    std::string body =
        ToJson(event).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    {
        std::lock_guard lock(mutex_);
        // The event being sent has already left the queue, so with a limit of 100 there can be 100
        // waiting and one under way.
        if (!url_ || stopping_ || queue_.size() >= options_.max_queued) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(body));
    }
    changed_.notify_all();
}

void HttpErrorReportSender::OnClose() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    // One deadline covers the whole queue, not each request.
    const auto deadline = std::chrono::steady_clock::now() + options_.close_bound;
    if (!changed_.wait_until(lock, deadline, [this] { return finished_; })) {
        abandon_ = true;  // the worker gives up within one poll interval
    }
    lock.unlock();
    // A thread cannot join itself, hence the check of the id.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
    }
}

void HttpErrorReportSender::Run() {
    for (;;) {
        std::string body;
        std::string url;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            // Stopping alone does not end the loop: queued events are still sent until the queue
            // is empty or the sender is abandoned. If one request hangs and one event waits, Send
            // fails the first and this adds the second, giving two dropped.
            if (queue_.empty() || abandon_) {
                dropped_ += queue_.size();
                queue_.clear();
                finished_ = true;
                changed_.notify_all();
                return;
            }
            body = std::move(queue_.front());
            queue_.pop_front();
            // Read for each request, so events still queued when Init runs again go to the new
            // URL.
            url = url_.value_or("");
        }
        const bool sent = Send(url, body);
        std::lock_guard lock(mutex_);
        ++(sent ? sent_ : dropped_);
    }
}

// Uses the multi interface so that the abandon flag is looked at between polls; a blocking perform
// would hold the worker until the request time-out.
bool HttpErrorReportSender::Send(const std::string& url, const std::string& body) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                &curl_multi_cleanup);
    if (!easy || !multi) {
        return false;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(options_.request_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy the post data, so the body must outlive the transfer; Run owns it
    // until Send returns.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);

    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        return false;
    }
    int running = 1;
    while (running > 0 && !abandon_) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            break;
        }
        if (running > 0) {
            (void)curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
        }
    }
    // Stays false when the loop was left early, as then no completion message exists. Redirects
    // are not followed, so a 302 also counts as a failure.
    bool ok = false;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE && message->data.result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            ok = status >= 200 && status < 300;
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return ok;
}

std::size_t HttpErrorReportSender::DroppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t HttpErrorReportSender::SentCount() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

}  // namespace plat::errorreport
