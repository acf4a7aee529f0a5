#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>

#include "plat/errorreport/ErrorReportClient.h"

namespace plat::errorreport {

// Writes each event as one line of JSON (see ToJson) to a local outbox file that a separate
// uploader may send on. The file is created with mode 0600 (it is the user's data), each
// event reaches it with one write, and it grows to at most `max_bytes`: events that would
// pass the cap are counted and dropped. The DSN is never written. I/O failures drop the event.
class OutboxErrorReportClient final : public ErrorReportClientBase {
public:
    static constexpr std::size_t kDefaultMaxBytes = 1024 * 1024;

    explicit OutboxErrorReportClient(std::filesystem::path path,
                                     std::size_t max_bytes = kDefaultMaxBytes);
    ~OutboxErrorReportClient() override;

    [[nodiscard]] std::size_t DroppedCount() const;

protected:
    void Deliver(const Event& event) override;
    void OnClose() override;

private:
    [[nodiscard]] bool EnsureOpen();

    const std::filesystem::path path_;
    const std::size_t max_bytes_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::size_t dropped_ = 0;
};

}  // namespace plat::errorreport
