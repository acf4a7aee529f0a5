/*
 * Turns a folder tree into a ZIP file with libzip, in two passes. PlanFolder first walks the tree
 * through directory descriptors and records files and empty folders in a Plan; ArchiveWriter then
 * registers an entry for each. File contents are not read while entries are added: libzip pulls
 * them through FileSource when Close runs, so the folder descriptors shared by the planned files
 * must stay open until then. A plan without entries takes a separate route, WriteEmptyArchive.
 */
#include "FolderArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::Disk {

namespace {

// One owned descriptor, shared by the entries of a folder until the archive is closed.
class OwnedFd {
public:
    explicit OwnedFd(int fd) noexcept : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    [[nodiscard]] int Get() const noexcept { return fd_; }

private:
    int fd_;
};

// The file is kept as an open folder plus a name, not as a path, so renaming a parent folder after
// planning does not lead the later open elsewhere.
struct PlannedFile {
    std::shared_ptr<OwnedFd> folder;
    std::string name;   // entry in `folder`
    std::string entry;  // name inside the archive
};

// Folders that contain something are not listed, since their files' entry names already imply
// them.
struct Plan {
    std::vector<PlannedFile> files;
    std::vector<std::string> emptyFolders;
};

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void Fail(const char* what) { throw plat::IOException(std::string("Writing the archive failed: ") + what); }

std::vector<std::string> SortedNames(int folderFd) {
    // Reopened through "." because the folder descriptor may be O_PATH, which cannot be used for
    // listing. The new descriptor also has a read position of its own.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) Fail("a folder cannot be listed");
    // From here closedir closes the listing descriptor too; only when fdopendir fails does it
    // still have to be closed by hand.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), &::closedir);
    if (!dir) {
        ::close(listing);
        Fail("a folder cannot be listed");
    }
    std::vector<std::string> names;
    while (const auto* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // readdir gives no fixed order, so sorting makes the order of entries repeatable for the same
    // tree.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds what lies beneath `folder`; true when it added anything.
bool PlanFolder(const std::shared_ptr<OwnedFd>& folder, const std::string& prefix, Plan& plan) {
    bool added = false;
    for (const auto& name : SortedNames(folder->Get())) {
        struct ::stat status {};
        // The item itself is examined, not a link's target, so a link matches neither branch below
        // and is skipped. A folder holding nothing but links therefore counts as empty.
        if (::fstatat(folder->Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            Fail("an item cannot be read");
        }
        const auto entry = prefix + name;
        if (S_ISREG(status.st_mode)) {
            plan.files.push_back({folder, name, entry});
            added = true;
        } else if (S_ISDIR(status.st_mode)) {
            // O_NOFOLLOW repeats the link check at opening time, in case the item was replaced
            // after fstatat looked at it.
            const int child = ::openat(folder->Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) Fail("a folder cannot be opened");
            if (!PlanFolder(std::make_shared<OwnedFd>(child), entry + "/", plan)) {
                plan.emptyFolders.push_back(entry);
            }
            added = true;
        }
    }
    return added;
}

// A libzip source that opens its file only while the archive reads it, beneath its folder's
// descriptor and never through a link.
class FileSource {
public:
    explicit FileSource(PlannedFile file) : file_(std::move(file)) { zip_error_init(&error_); }
    ~FileSource() {
        CloseFile();
        zip_error_fini(&error_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<FileSource*>(self)->Handle(data, length, command);
    }

private:
    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                // Opening this late means one file descriptor per file being read, not one for
                // each file in the plan.
                fd_ = ::openat(file_.folder->Get(), file_.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                return fd_ < 0 ? Error(ZIP_ER_OPEN) : 0;
            case ZIP_SOURCE_READ: {
                ssize_t got = 0;
                // A read interrupted by a signal is repeated; a result of 0 passes through and
                // tells libzip that the file has ended.
                do {
                    got = ::read(fd_, data, length);
                } while (got < 0 && errno == EINTR);
                return got < 0 ? Error(ZIP_ER_READ) : got;
            }
            case ZIP_SOURCE_CLOSE:
                CloseFile();
                return 0;
            case ZIP_SOURCE_STAT: {
                struct ::stat status {};
                if (::fstatat(file_.folder->Get(), file_.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(status.st_mode)) {
                    return Error(ZIP_ER_READ);
                }
                auto* out = static_cast<zip_stat_t*>(data);
                zip_stat_init(out);
                // Only the fields flagged here count for libzip; a further field needs its flag as
                // well as its value.
                out->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                out->size = static_cast<zip_uint64_t>(status.st_size);
                out->mtime = status.st_mtime;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                // The list ends with -1, and a command handled above but left out here would not
                // be announced to libzip.
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                return Error(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t Error(int code) {
        // Keeps the code and errno for the ZIP_SOURCE_ERROR request that follows a result of -1,
        // so nothing may change errno between the failed call and this one.
        zip_error_set(&error_, code, errno);
        return -1;
    }

    void CloseFile() noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
            // Resetting to -1 lets the destructor call this again after a ZIP_SOURCE_CLOSE without
            // closing a reused descriptor number.
            fd_ = -1;
        }
    }

    PlannedFile file_;
    int fd_ = -1;
    zip_error_t error_{};
};

// An archive open for writing; discarded unless closed.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const std::filesystem::path& path) {
        int error = 0;
        // ZIP_TRUNCATE disregards the content of an existing archive, so old entries do not mix
        // with new ones.
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) Fail("the archive cannot be created");
    }
    ~ArchiveWriter() {
        if (archive_ != nullptr) zip_discard(archive_);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void AddFile(PlannedFile file) {
        // Copied first, because the move on the next line empties the entry name that zip_file_add
        // needs.
        const std::string name = file.entry;
        auto source = std::make_unique<FileSource>(std::move(file));
        zip_source_t* zipSource = zip_source_function(archive_, &FileSource::Callback, source.get());
        if (zipSource == nullptr) Fail("an entry cannot be made");
        source.release();  // the source now owns it and frees it with ZIP_SOURCE_FREE
        const auto index = zip_file_add(archive_, name.c_str(), zipSource, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // Ownership passes to the archive only when zip_file_add succeeds. Until then the
            // source is freed here, which reaches FileSource through ZIP_SOURCE_FREE.
            zip_source_free(zipSource);
            Fail("an entry cannot be added");
        }
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
            Fail("an entry cannot be compressed");
        }
    }

    void AddFolder(const std::string& entry) {
        if (zip_dir_add(archive_, entry.c_str(), ZIP_FL_ENC_UTF_8) < 0) Fail("a folder entry cannot be added");
    }

    void Close() {
        // A failed zip_close leaves the archive allocated, so the pointer is kept for the
        // destructor to discard; it is cleared only after success to prevent a second release.
        if (zip_close(archive_) != 0) Fail(zip_error_strerror(zip_get_error(archive_)));
        archive_ = nullptr;
    }

private:
    zip_t* archive_ = nullptr;
};

// libzip writes nothing for an archive without entries; the empty archive is its end record.
void WriteEmptyArchive(const std::filesystem::path& archive) {
    // The temporary file sits in the same directory as the target, since rename cannot cross file
    // systems.
    std::string temporary = archive.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail("the archive cannot be created");
    OwnedFd owned(fd);
    // The array has 22 bytes and names four; initialization sets the other 18 to zero.
    std::array<char, 22> record{'P', 'K', 5, 6};
    // The chain stops at the first failure, so the rename happens only after a full write and a
    // successful fsync.
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) &&
                         ::fsync(fd) == 0 && ::rename(temporary.c_str(), archive.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        Fail("the archive cannot be written");
    }
}

}  // namespace

void WriteFolderArchive(int folderFd, const std::filesystem::path& archive) {
    // Takes a descriptor of its own, so the plan can close it without touching the caller's.
    const int root = ::openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) Fail("the folder cannot be opened");
    Plan plan;
    PlanFolder(std::make_shared<OwnedFd>(root), "", plan);
    if (plan.files.empty() && plan.emptyFolders.empty()) {
        WriteEmptyArchive(archive);
        return;
    }
    // Declared after the plan and so destroyed before it; if anything below throws, the unfinished
    // archive is discarded.
    ArchiveWriter writer(archive);
    for (auto& file : plan.files) {
        writer.AddFile(std::move(file));
    }
    for (const auto& folder : plan.emptyFolders) {
        writer.AddFolder(folder);
    }
    writer.Close();
}

}  // namespace LinkdeckPwa::WebObjects::Disk
