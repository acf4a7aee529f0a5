/*
 * Does file work relative to open directory descriptors and turns errno values into the storage
 * layer's exceptions. Low-level helpers such as OpenBeneath and RenameNoReplace return a negative
 * errno, so that their callers can react to particular errors; the others throw, mostly through
 * ThrowErrno. Untreated path text is split and checked by SplitRelativePath before JoinPath puts
 * it back together with "/" alone. New content is made in two steps: WritePartialCopy leaves a
 * complete, synced file under a hidden name, and Place can then move it to its final name.
 * Directory descriptors passed in are borrowed and must stay open for the call.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage::detail {
namespace {

// These literals are above the int32 maximum, so the cast is what yields the negative value the
// exceptions carry.
constexpr std::int32_t kAlreadyExists = static_cast<std::int32_t>(0x800700B7);
constexpr std::int32_t kDiskFull = static_cast<std::int32_t>(0x80070070);
constexpr std::int32_t kNotEmpty = static_cast<std::int32_t>(0x80070091);
constexpr std::size_t kMaxNameBytes = 255;
constexpr int kMaxUniqueCandidates = 10000;
constexpr std::size_t kCopyChunk = 256 * 1024;
constexpr std::string_view kPartialSuffix = ".partial";

// Where the kernel refuses openat2, walk one component at a time and refuse every link.
int OpenByWalk(int dirfd, const std::string& relative, int flags) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Using <= keeps an empty last part: "a/" gives "a" and "". The empty name then fails in
    // fstatat with ENOENT.
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        parts.emplace_back(relative.substr(start, end - start));
        start = end + 1;
    }
    UniqueFd current;
    int at = dirfd;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        struct stat info {};
        if (::fstatat(at, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
        // Opening a link with O_DIRECTORY | O_NOFOLLOW would fail as ENOTDIR, which ThrowErrno
        // reports as not found. Testing first gives ELOOP, which OpenBeneathOrThrow reports as
        // access denied. O_NOFOLLOW below still refuses a link put there after this test.
        if (S_ISLNK(info.st_mode)) return -ELOOP;
        const int stepFlags = last ? (flags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW);
        const int fd = ::openat(at, parts[i].c_str(), stepFlags | O_CLOEXEC);
        if (fd < 0) return -errno;
        // The new descriptor is opened relative to the old one, so the old one may be replaced
        // only now. `at` is a plain copy of the number that `current` owns.
        current = UniqueFd(fd);
        at = fd;
        if (last) return current.Release();
    }
    return -ENOENT;
}

}  // namespace

// Groups errno values by what a caller can act on. EXDEV gets its own type, so that a failed move
// can be told from other I/O errors and done as a copy instead.
void ThrowErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            throw FileNotFoundException("The system cannot find the file specified.");
        case EACCES:
        case EPERM:
        case EROFS:
            throw UnauthorizedAccessException("Access is denied.");
        case EEXIST:
            throw PlatformException(kAlreadyExists, "Cannot create a file when that file already exists.");
        case ENOSPC:
        case EDQUOT:
            throw PlatformException(kDiskFull, "There is not enough space on the disk.");
        case EXDEV:
            throw CrossDeviceException();
        case ENOTEMPTY:
            throw PlatformException(kNotEmpty, "The directory is not empty.");
        default:
            throw IOException(std::string("The storage operation failed: ") + std::strerror(error));
    }
}

void ThrowHResult(std::int32_t hresult) {
    if (hresult == HResults::UnauthorizedAccess) throw UnauthorizedAccessException("Access is denied.");
    if (hresult == HResults::FileNotFound) throw FileNotFoundException("The system cannot find the file specified.");
    throw PlatformException(hresult, "The storage operation failed.");
}

void ValidateName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        throw ArgumentException("The name is not a valid file or folder name.");
    }
}

// Both separators count, so "a\b/c" gives "a", "b", "c". Empty parts are kept and then refused by
// ValidateName, which rules out "/a", "a//b" and "a/". The loop adds at least one part even for an
// empty path, so front() is valid.
std::vector<std::string> SplitRelativePath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = path.find_first_of("/\\", start);
        parts.emplace_back(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const auto& first = parts.front();
    // Refuses any first part whose second character is a colon, such as "C:" or "C:x". Later parts
    // may hold colons.
    if (first.size() >= 2 && first[1] == ':') {
        throw ArgumentException("The path is not a valid relative path.");
    }
    for (const auto& part : parts) {
        try {
            ValidateName(part);
        } catch (const ArgumentException&) {
            // Rethrown so that the message speaks of the path and not of a single name.
            throw ArgumentException("The path is not a valid relative path.");
        }
    }
    return parts;
}

// Joins only the first `count` parts, which must not exceed parts.size(): {"a", "b", "c"} with 2
// gives "a/b", the parent of the last part.
std::string JoinPath(const std::vector<std::string>& parts, std::size_t count) {
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) joined += '/';
        joined += parts[i];
    }
    return joined;
}

int OpenBeneath(int dirfd, const std::string& relative, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // ENOSYS means the kernel lacks the call; EPERM is also what a sandbox's system call filter
    // may answer. The walk is stricter, as it refuses links that stay beneath `dirfd` too.
    if (errno == ENOSYS || errno == EPERM) return OpenByWalk(dirfd, relative, flags);
    return -errno;
}

UniqueFd OpenBeneathOrThrow(int dirfd, const std::string& relative, int flags) {
    const int fd = OpenBeneath(dirfd, relative, flags);
    // Must come before ThrowErrno, which would turn EXDEV into CrossDeviceException, although here
    // it means that the path led out of `dirfd`.
    if (fd == -EXDEV || fd == -ELOOP) throw UnauthorizedAccessException("Access is denied.");
    if (fd < 0) ThrowErrno(-fd);
    return UniqueFd(fd);
}

struct stat StatFd(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowErrno(errno);
    return info;
}

bool StatEntry(int dirfd, const std::string& name, struct stat& out) {
    if (::fstatat(dirfd, name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // Only ENOENT counts as absent; other failures throw, so false is never returned for an entry
    // that merely could not be examined.
    if (errno == ENOENT) return false;
    ThrowErrno(errno);
}

// Compares whole components, so "/a/bc" is not beneath "/a/b". The test is on the text alone:
// "..", links and letter case are not resolved. With root "/a/b/", the mismatch falls on its empty
// last element, and "/a/b/c" still counts as beneath.
bool IsAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& root) {
    const auto [rootAt, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (rootAt == root.end()) return true;
    // A trailing separator leaves one empty element.
    return std::next(rootAt) == root.end() && rootAt->empty();
}

std::filesystem::path RealPathOf(int fd) {
    std::array<char, 4096> buffer{};
    const auto link = "/proc/self/fd/" + std::to_string(fd);
    const auto length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) ThrowErrno(errno);
    // readlink adds no terminator, so the string is built from the returned length.
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

// Takes 64 random bits four at a time, lowest first, which makes 16 hex digits and a name of 25
// characters. The generator is per thread and so needs no lock.
std::string PartialName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".";
    auto bits = generator();
    for (int i = 0; i < 16; ++i, bits >>= 4) name += kHex[bits & 0xF];
    name += kPartialSuffix;
    return name;
}

bool IsPartialName(std::string_view name) {
    // Asks for at least one character between the leading dot and the suffix: ".x.partial"
    // matches, ".partial" does not. The middle is not checked for hex digits.
    return name.size() > kPartialSuffix.size() + 1 && name.front() == '.' && name.ends_with(kPartialSuffix);
}

// The number goes before the last dot: "a.tar.gz" with 2 gives "a.tar (2).gz". A dot in first
// place starts a hidden name, not an extension, so ".profile" gives ".profile (2)".
std::string UniqueCandidate(const std::string& name, int n) {
    const auto dot = name.rfind('.');
    const auto suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::syscall(SYS_renameat2, fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is the answer of a file system that does not know the no-replace flag. linkat keeps
    // the promise there, since it also fails with EEXIST when the name is taken.
    if (errno != EINVAL && errno != ENOSYS) return -errno;
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return -errno;
    if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
        // Saved before the clean-up, whose own unlinkat may overwrite errno. Removing the new link
        // leaves the item under its old name only.
        const int error = errno;
        (void)::unlinkat(toDir, to.c_str(), 0);
        return -error;
    }
    return 0;
}

std::string Place(int fromDir, const std::string& from, int toDir, const std::string& desired,
                  NameCollisionOption option) {
    if (option == NameCollisionOption::ReplaceExisting) {
        if (::renameat(fromDir, from.c_str(), toDir, desired.c_str()) != 0) ThrowErrno(errno);
        return desired;
    }
    // The first try is the desired name itself, then "name (2)", "name (3)" and so on. Each try is
    // an atomic claim instead of a look followed by a rename, so a name taken by someone else in
    // between just leads to the next one. Errors other than EEXIST end the search at once.
    for (int n = 1; n <= kMaxUniqueCandidates; ++n) {
        const auto candidate = n == 1 ? desired : UniqueCandidate(desired, n);
        const int result = RenameNoReplace(fromDir, from, toDir, candidate);
        if (result == 0) return candidate;
        if (result != -EEXIST || option == NameCollisionOption::FailIfExists) ThrowErrno(-result);
    }
    ThrowErrno(EEXIST);
}

void RemoveEntry(int dirfd, const std::string& name, const std::filesystem::path& path) {
    StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Delete, path);
    struct stat info {};
    if (!StatEntry(dirfd, name, info)) ThrowErrno(ENOENT);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(dirfd, name.c_str(), 0) != 0) ThrowErrno(errno);
        return;
    }
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno);
    std::vector<std::string> children;
    {
        // On success the directory stream owns `fd`; on failure `fd` is still ours and has to be
        // closed by hand.
        UniqueDir dir(::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            ::close(fd);
            ThrowErrno(error);
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view child(entry->d_name);
            if (child != "." && child != "..") children.emplace_back(child);
        }
        // A second descriptor for the same folder lets the stream be closed before the recursion.
        // Names are collected first, so nothing is deleted while readdir is still walking the
        // folder, and sorting makes the order, and thus the point where a failure stops,
        // predictable.
        const UniqueFd self(::openat(::dirfd(dir.get()), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!self.Valid()) ThrowErrno(errno);
        dir.reset();
        std::sort(children.begin(), children.end());
        for (const auto& child : children) RemoveEntry(self.Get(), child, path / child);
    }
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) ThrowErrno(errno);
}

// Reads from the current offset of `source` to its end and moves that offset. The new file takes
// the source's permission bits, less the umask, without set-id or sticky bits.
std::string WritePartialCopy(int source, int toDir) {
    const auto environment = StorageEnvironment::Current();
    const auto sourceInfo = StatFd(source);
    auto partial = PartialName();
    const UniqueFd out(::openat(toDir, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                sourceInfo.st_mode & 0777));
    if (!out.Valid()) ThrowErrno(errno);
    // Armed only after the exclusive create succeeded, so it can never delete a file that someone
    // else made under this name.
    PartialGuard guard(toDir, partial);
    std::vector<char> buffer(kCopyChunk);
    std::uint64_t written = 0;
    while (true) {
        const auto got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (got == 0) break;
        const auto wanted = static_cast<std::uint64_t>(got);
        // The environment may allow less than asked. If it grants 100 of 4096 bytes, those 100 are
        // written and the copy then fails as on a full disk, with the guard removing the file.
        const auto allowed = environment->AllowedWrite(written, wanted);
        std::uint64_t done = 0;
        while (done < allowed) {
            const auto put = ::write(out.Get(), buffer.data() + done, allowed - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno);
            }
            done += static_cast<std::uint64_t>(put);
        }
        written += done;
        if (allowed < wanted) ThrowErrno(ENOSPC);
    }
    // Sync errors must surface while the guard is still armed; after Release the caller has to
    // place or delete the file.
    if (::fsync(out.Get()) != 0) ThrowErrno(errno);
    guard.Release();
    return partial;
}

PartialGuard::~PartialGuard() {
    // The result is ignored because this may run while another exception is unwinding.
    if (!released_) (void)::unlinkat(dirfd_, name_.c_str(), 0);
}

}  // namespace plat::storage::detail
