/*
 * Loads the user's key from disk, making it on first use. LoadOrCreate first makes sure of the
 * folder, then tries to read; only when the file does not exist does it create one and read again.
 * The reader checks the file it has opened before it takes any bytes from it. Key bytes pass only
 * through buffers that wipe themselves.
 */
#include "plat/security/DataProtectionKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "plat/Exception.h"
#include "plat/PosixFile.h"

namespace plat::security {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string SystemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

[[noreturn]] void ThrowIo(const std::string& what, const std::filesystem::path& path, int error) {
    throw IOException(what + " '" + path.string() + "': " + SystemError(error) + ".");
}

// For a file or folder that can be reached but is ruled out by its type, owner or mode; the
// exception type sets this apart from an I/O failure.
[[noreturn]] void ThrowNotPrivate(const std::filesystem::path& path, const std::string& why) {
    throw UnauthorizedAccessException("The data-protection key '" + path.string() +
                                      "' is refused: " + why + ".");
}

// A buffer for key bytes that is wiped however the scope ends.
struct WipedBuffer {
    std::array<std::uint8_t, SecretKey::kSize> bytes{};
    ~WipedBuffer() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // An error here is dropped because the mkdir below then fails and reports it. Only the last
    // folder gets the private mode.
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        ThrowIo("Cannot create the key folder", folder, errno);
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused as not
    // being a folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        ThrowIo("Cannot inspect the key folder", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        ThrowNotPrivate(folder, "the key folder is not a folder");
    }
    if (info.st_uid != ::geteuid()) {
        ThrowNotPrivate(folder, "the key folder belongs to another user");
    }
    // A folder of the user's own with wider access is narrowed, not refused: 0755 & 077 is 055, so
    // it is set to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), kFolderMode) != 0) {
        ThrowIo("Cannot restrict the key folder", folder, errno);
    }
}

// The key in `path`, or none when there is no such file.
std::optional<SecretKey> ReadKey(const std::filesystem::path& path) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from hanging
    // on a FIFO, which the type check below then refuses.
    plat::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        // Only a missing file counts as no key. Every other error throws, so a key that exists but
        // cannot be read never leads to a new one.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            ThrowNotPrivate(path, "it is a symbolic link");
        }
        ThrowIo("Cannot open the data-protection key", path, errno);
    }
    // Asking the descriptor, not the path, ties these checks to the very file that is read below.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        ThrowIo("Cannot inspect the data-protection key", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowNotPrivate(path, "it is not a regular file");
    }
    if (info.st_uid != ::geteuid()) {
        ThrowNotPrivate(path, "it belongs to another user");
    }
    // Mode 0640 gives 040 and is refused; 0600 and 0400 give 0 and pass.
    if ((info.st_mode & 077) != 0) {
        ThrowNotPrivate(path, "other users may access it");
    }
    if (info.st_size != static_cast<off_t>(SecretKey::kSize)) {
        throw IOException("The data-protection key '" + path.string() + "' is not " +
                          std::to_string(SecretKey::kSize) + " bytes long.");
    }
    WipedBuffer buffer;
    std::size_t filled = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it goes on
    // until all 32 are in. Zero means the file ended although its size was right a moment ago.
    while (filled < buffer.bytes.size()) {
        const auto got =
            ::read(file.Get(), buffer.bytes.data() + filled, buffer.bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowIo("Cannot read the data-protection key", path, errno);
        }
        if (got == 0) {
            throw IOException("The data-protection key '" + path.string() + "' ended early.");
        }
        filled += static_cast<std::size_t>(got);
    }
    return SecretKey(buffer.bytes);
}

// Continues after short writes and signals; returning means every byte was handed to the system.
void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            ThrowIo("Cannot write the data-protection key", path, errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

// Eight random bytes as 16 lower-case hexadecimal digits; the byte 0xA3 gives "a3".
std::string RandomSuffix() {
    std::array<std::uint8_t, 8> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw PlatformException(HResults::Fail, "The random generator gave no bytes.");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    for (auto byte : random) {
        suffix += kHex[byte >> 4];
        suffix += kHex[byte & 0xF];
    }
    return suffix;
}

// Writes a fresh key under a temporary name and links it to `path`. Returns without error
// also when another process linked its key first; the caller then reads that one.
void CreateKey(const std::filesystem::path& path) {
    // The temporary file sits in the key's own folder because a hard link cannot cross file
    // systems.
    const auto temporary = path.parent_path() / ("." + path.filename().string() + "." +
                                                 std::to_string(::getpid()) + "." + RandomSuffix());
    // O_EXCL makes the open fail if the name is taken, so an existing file is never written into.
    plat::UniqueFd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (file.Get() < 0) {
        ThrowIo("Cannot create the data-protection key", temporary, errno);
    }
    // Set up only after the open succeeded, so it removes a file this call made. It runs on
    // success too: once linked, the key lives on under its final name.
    struct Unlinker {
        const std::filesystem::path& path;
        ~Unlinker() { ::unlink(path.c_str()); }
    } unlink_temporary{temporary};

    // The umask may only take bits away; this makes sure of exactly 0600.
    if (::fchmod(file.Get(), kFileMode) != 0) {
        ThrowIo("Cannot restrict the data-protection key", temporary, errno);
    }
    {
        // The inner scope wipes the key from memory as soon as it is written.
        const auto key = SecretKey::Generate();
        WriteAll(file.Get(), key.Bytes(), temporary);
    }
    // The contents must reach the disk before the final name exists; otherwise a crash could leave
    // an empty or partial key under that name.
    if (::fsync(file.Get()) != 0) {
        ThrowIo("Cannot flush the data-protection key", temporary, errno);
    }
    // Closed by hand so that a late write error is still reported before the key is installed.
    if (::close(file.Release()) != 0) {
        ThrowIo("Cannot close the data-protection key", temporary, errno);
    }
    // Unlike rename, link never replaces an existing file, so a key already in place stays, and
    // EEXIST counts as success.
    if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        ThrowIo("Cannot install the data-protection key", path, errno);
    }
    // Flushing the folder makes the new name itself survive a crash. This is best effort: the key
    // is already usable, so a failure is ignored.
    plat::UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        (void)::fsync(folder.Get());
    }
}

}  // namespace

std::filesystem::path DataProtectionKeyFile::PathIn(const std::filesystem::path& dataDir) {
    return dataDir / kFolderName / kFileName;
}

SecretKey DataProtectionKeyFile::LoadOrCreate(const std::filesystem::path& dataDir) {
    const auto path = PathIn(dataDir);
    EnsurePrivateFolder(path.parent_path());
    if (auto key = ReadKey(path)) {
        return std::move(*key);
    }
    // The key is read back from disk even when this process made it, so winner and loser of a race
    // take the same path and return the installed key.
    CreateKey(path);
    if (auto key = ReadKey(path)) {
        return std::move(*key);
    }
    throw IOException("The data-protection key '" + path.string() +
                      "' vanished after it was made.");
}

}  // namespace plat::security
