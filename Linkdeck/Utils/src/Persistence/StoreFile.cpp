/*
 * Reads a text file whole and replaces it in one step, so that a reader sees either the old text
 * or the new one. ReplaceText writes to a temporary file in the same folder, flushes it and
 * renames it over the store; TemporaryFile deletes the leftover if a step before the rename
 * throws. The writing itself goes through a replaceable writer, which defaults to WriteAll.
 */
#include "Utils/Persistence/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "plat/Exception.h"
#include "plat/PosixFile.h"

namespace Brindlewave::Utils::Persistence {
namespace {

// Removes the new file unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) noexcept : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    [[nodiscard]] const std::string& Path() const noexcept { return path_; }
    void Keep() noexcept { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace

StoreFile::StoreFile(std::filesystem::path path, ContentWriter writer)
    : path_(std::move(path)), writer_(std::move(writer)) {
    if (path_.empty() || !path_.has_filename()) {
        throw plat::ArgumentException("The store needs a file path.", "path", nullptr);
    }
    if (!writer_) {
        writer_ = &StoreFile::WriteAll;
    }
}

void StoreFile::WriteAll(int fd, std::string_view text) {
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at offset 4
    // with 6 left.
    while (written < text.size()) {
        const auto step = ::write(fd, text.data() + written, text.size() - written);
        if (step < 0) {
            // A signal interrupted the call before any byte was written, so the same range is
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            throw plat::IOException(std::string("Cannot write the store: ") + std::strerror(errno));
        }
        written += static_cast<std::size_t>(step);
    }
}

std::optional<std::string> StoreFile::ReadText() const {
    plat::UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        // Only a missing file gives nullopt; other open failures throw.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw plat::IOException(plat::ErrnoText("Cannot open", path_, errno));
    }
    return plat::ReadToEnd(fd.Get(), path_);
}

void StoreFile::ReplaceText(std::string_view text) const {
    const auto folder = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    plat::MakeFolders(folder);
    // The new file shares the store's folder because rename cannot cross file systems.
    std::string pattern = (folder / (path_.filename().string() + ".XXXXXX")).string();
    // mkostemp creates the file with mode 0600 and a name no other writer holds.
    plat::UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        throw plat::IOException(plat::ErrnoText("Cannot create a file in", folder, errno));
    }
    TemporaryFile temporary(pattern);
    writer_(fd.Get(), text);
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    if (::fsync(fd.Get()) != 0 || fd.Close() != 0) {
        throw plat::IOException(plat::ErrnoText("Cannot flush", temporary.Path(), errno));
    }
    if (::rename(temporary.Path().c_str(), path_.c_str()) != 0) {
        throw plat::IOException(plat::ErrnoText("Cannot replace", path_, errno));
    }
    temporary.Keep();
    // Syncing the folder makes the rename itself durable. The store is already replaced by now, so
    // a failure here is ignored.
    plat::UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Valid()) {
        (void)::fsync(folderFd.Get());
    }
}

}  // namespace Brindlewave::Utils::Persistence
