#pragma once

// What our file code on Linux shares: an owned descriptor, and the reads, folder creation and
// error texts written the same way everywhere.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "plat/Exception.h"

namespace plat {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int Get() const noexcept { return fd_; }
    [[nodiscard]] bool Valid() const noexcept { return fd_ >= 0; }
    [[nodiscard]] int Release() noexcept { return std::exchange(fd_, -1); }
    // Closes now and reports the result: a deferred write error shows up here.
    [[nodiscard]] int Close() noexcept { return ::close(std::exchange(fd_, -1)); }
    void Reset() noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

// "<what> <path>: <the error's text>".
[[nodiscard]] inline std::string ErrnoText(std::string_view what, const std::filesystem::path& path,
                                           int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Creates the missing folders of `folder`, each with mode 0700.
inline void MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw IOException(ErrnoText("Cannot create", partial, errno));
        }
    }
}

// The rest of an open file; `path` names it in the error.
[[nodiscard]] inline std::string ReadToEnd(int fd, const std::filesystem::path& path) {
    std::string text;
    char buffer[8192];
    for (;;) {
        const auto step = ::read(fd, buffer, sizeof buffer);
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IOException(ErrnoText("Cannot read", path, errno));
        }
        if (step == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(step));
    }
}

}  // namespace plat
