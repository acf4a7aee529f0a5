/*
 * Appends each event as a JSON line to a file that is opened at the first delivery and kept open
 * until Close or destruction. The mutex covers opening, the size check and the write together, so
 * lines from different threads do not mix and the check still holds when the write starts.
 */
#include "plat/errorreport/OutboxErrorReportClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace plat::errorreport {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

[[nodiscard]] bool WriteAll(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

OutboxErrorReportClient::OutboxErrorReportClient(std::filesystem::path path, std::size_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {}

OutboxErrorReportClient::~OutboxErrorReportClient() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool OutboxErrorReportClient::EnsureOpen() {
    // A failed open leaves the descriptor at -1, so the next event tries again.
    if (fd_ >= 0) {
        return true;
    }
    std::error_code ignored;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ignored);
    }
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
    if (fd < 0) {
        return false;
    }
    // An outbox left by an older build may be wider open than it should be.
    (void)::fchmod(fd, kOwnerOnly);
    fd_ = fd;
    return true;
}

void OutboxErrorReportClient::Deliver(const Event& event) {
    std::string line =
        ToJson(event).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    if (!EnsureOpen()) {
        ++dropped_;
        return;
    }
    struct stat status {};
    // The size is read from the file itself, so lines from earlier runs count too. With a cap of
    // 1000 and 900 bytes present, a line of 100 bytes fits and one of 101 is dropped.
    if (::fstat(fd_, &status) != 0 ||
        static_cast<std::size_t>(status.st_size) + line.size() > max_bytes_) {
        ++dropped_;
        return;
    }
    if (!WriteAll(fd_, line)) {
        ++dropped_;
    }
}

void OutboxErrorReportClient::OnClose() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the file as closed, so the destructor does not close the descriptor twice.
        fd_ = -1;
    }
}

std::size_t OutboxErrorReportClient::DroppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace plat::errorreport
