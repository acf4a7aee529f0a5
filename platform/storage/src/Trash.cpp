#include "Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "FileSystem.h"
#include "plat/Exception.h"

namespace plat::storage::detail {
namespace {

constexpr int kMaxTrashCandidates = 10000;

std::filesystem::path TrashRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "Trash";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') throw IOException("The trash folder is unknown.");
    return std::filesystem::path(home) / ".local" / "share" / "Trash";
}

UniqueFd OpenOrMakeFolder(int dirfd, const char* name) {
    if (::mkdirat(dirfd, name, 0700) != 0 && errno != EEXIST) ThrowErrno(errno);
    UniqueFd fd(::openat(dirfd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) ThrowErrno(errno);
    return fd;
}

std::string DeletionDate() {
    const auto now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

std::string EscapeTrashPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

bool MoveToTrash(int dirfd, const std::string& name, const std::filesystem::path& realPath) {
    const auto root = TrashRoot();
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    const UniqueFd trash(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!trash.Valid()) ThrowErrno(errno);
    const auto files = OpenOrMakeFolder(trash.Get(), "files");
    const auto info = OpenOrMakeFolder(trash.Get(), "info");
    const auto content = "[Trash Info]\nPath=" + EscapeTrashPath(realPath.string()) +
                         "\nDeletionDate=" + DeletionDate() + "\n";
    for (int n = 1; n <= kMaxTrashCandidates; ++n) {
        const auto candidate = n == 1 ? name : UniqueCandidate(name, n);
        const auto infoName = candidate + ".trashinfo";
        const UniqueFd infoFd(::openat(info.Get(), infoName.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.Valid()) {
            if (errno == EEXIST) continue;
            ThrowErrno(errno);
        }
        PartialGuard infoGuard(info.Get(), infoName);
        if (!WriteAll(infoFd.Get(), content) || ::fsync(infoFd.Get()) != 0) ThrowErrno(errno);
        const int moved = RenameNoReplace(dirfd, name, files.Get(), candidate);
        if (moved == 0) {
            infoGuard.Release();
            return true;
        }
        if (moved == -EXDEV) return false;
        if (moved != -EEXIST) ThrowErrno(-moved);
    }
    ThrowErrno(EEXIST);
}

}  // namespace plat::storage::detail
