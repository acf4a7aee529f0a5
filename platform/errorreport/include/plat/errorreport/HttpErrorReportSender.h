#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "plat/errorreport/ErrorReportClient.h"

namespace plat::errorreport {

// Sends each event as one JSON POST (see ToJson) to the URL the DSN names, from a worker
// thread of its own, so a capture never waits for the network.
//
// Only https, or plain http to a loopback host (127.0.0.1, ::1, localhost), is accepted; with
// any other DSN every event is dropped. Peers are verified, redirects are not followed, and
// every request has a connect and a total time-out. At most `max_queued` events wait; more
// are counted and dropped, as are events whose request fails. Close() sends what is queued
// but returns within `close_bound`, abandoning what is still under way.
class HttpErrorReportSender final : public ErrorReportClientBase {
public:
    struct Options {
        std::size_t max_queued = 100;
        std::chrono::milliseconds connect_timeout{5000};
        std::chrono::milliseconds request_timeout{10000};
        std::chrono::milliseconds close_bound{2000};
    };

    HttpErrorReportSender();
    explicit HttpErrorReportSender(Options options);
    ~HttpErrorReportSender() override;

    void Init(std::string dsn, std::string environment, BeforeSend beforeSend) override;

    // Events dropped: queue full, DSN refused, or the request failed or was abandoned.
    [[nodiscard]] std::size_t DroppedCount() const;
    // Events the server answered with a 2xx status.
    [[nodiscard]] std::size_t SentCount() const;

protected:
    void Deliver(const Event& event) override;
    void OnClose() override;

private:
    void Run();
    [[nodiscard]] bool Send(const std::string& url, const std::string& body);

    const Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::optional<std::string> url_;  // the accepted DSN, or none
    bool stopping_ = false;
    bool finished_ = false;
    std::atomic<bool> abandon_{false};
    std::size_t dropped_ = 0;
    std::size_t sent_ = 0;
    std::thread worker_;
};

}  // namespace plat::errorreport
