/*
 * Implements files and folders on top of open directory descriptors, so that work on an item goes
 * through a descriptor plus a name, while the stored path serves for display, messages and
 * matching injected failures. Each asynchronous method packs its work into a lambda that holds the
 * item and passes it to Run. Relative lookups start from a folder's own descriptor; absolute paths
 * are first resolved and checked against the app folders and the current environment's grants.
 * Copied content is written under a partial name and placed under its final name only when
 * complete.
 */
#include "plat/storage/StorageItems.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "FileSystem.h"
#include "StreamedFileHost.h"
#include "Trash.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage {

void ValidateItemName(std::string_view name) { detail::ValidateName(name); }

namespace {

namespace fs = std::filesystem;
using detail::SharedFd;
using detail::UniqueFd;

// Both modes are requests that the process umask can narrow.
constexpr ::mode_t kFileMode = 0644;
constexpr ::mode_t kFolderMode = 0755;
// Bounds the search for a free name, so a crowded folder ends in EEXIST instead of an endless
// loop.
constexpr int kMaxUniqueCandidates = 10000;

std::shared_ptr<SharedFd> Share(UniqueFd fd) { return std::make_shared<SharedFd>(std::move(fd)); }

std::shared_ptr<StorageFolder> MakeFolder(std::shared_ptr<SharedFd> parent, std::string name, std::string path,
                                          UniqueFd self) {
    return std::make_shared<StorageFolder>(std::move(parent), std::move(name), std::move(path), Share(std::move(self)));
}

// Where a relative path ends: the folder holding its last part, that part and the display path.
struct Target {
    std::shared_ptr<SharedFd> parent;
    std::string name;
    std::string path;
    // The route from the folder where the lookup began. For "a/b.txt", `parent` is the folder "a"
    // and `name` is "b.txt", while `relative` stays "a/b.txt" so the item can be looked up again
    // from `start`.
    std::shared_ptr<SharedFd> start;
    std::string relative;
};

// Empty when the path is missing or cannot be resolved, which lets the checks below skip an app
// folder that has not been created yet.
std::optional<fs::path> Canonical(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

// `real` must already be resolved. The roots are resolved here as well, so an app folder reached
// through a link still compares correctly.
bool InsideAppFolders(const fs::path& real) {
    for (const auto& root : ApplicationDataFolders::Roots()) {
        if (const auto canonical = Canonical(root); canonical && detail::IsAtOrBelow(real, *canonical)) return true;
    }
    return false;
}

// Tests for equality, not containment: the app folders, their common root, the home folder and the
// environment's known folders are protected, but items inside them are not.
bool IsProtectedRoot(const fs::path& real) {
    auto roots = ApplicationDataFolders::Roots();
    roots.push_back(appmodel::AppDataPaths::Root());
    // A relative HOME is ignored, since it would resolve against the current directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') roots.emplace_back(home);
    for (const auto& root : roots) {
        if (const auto canonical = Canonical(root); canonical && *canonical == real) return true;
    }
    return StorageEnvironment::Current()->IsProtectedRoot(real);
}

// Reads the kind from the opened descriptor, not from the name, so replacing the entry cannot
// change the answer. A folder keeps that descriptor as its own; a file needs it only for this
// check and opens its content later. Whatever is not a directory becomes a StorageFile, even a
// FIFO, and OpenContent sorts those out.
std::shared_ptr<IStorageItem> ItemAt(const std::shared_ptr<SharedFd>& parent, const std::string& name,
                                     const std::string& path, UniqueFd opened,
                                     const std::shared_ptr<SharedFd>& start = nullptr, const std::string& relative = {}) {
    const auto info = detail::StatFd(opened.Get());
    if (S_ISDIR(info.st_mode)) return MakeFolder(parent, name, path, std::move(opened));
    if (start) return std::make_shared<StorageFile>(parent, name, path, start, relative);
    return std::make_shared<StorageFile>(parent, name, path);
}

void RefuseProtected(const IStorageItem& item, int parentFd) {
    if (!item.IsOfType(StorageItemTypes::Folder)) return;
    const auto& folder = static_cast<const StorageFolder&>(item);
    // Asks where the descriptor really points, because the display path may be out of date or lead
    // through a link.
    if (IsProtectedRoot(detail::RealPathOf(folder.Fd()))) throw UnauthorizedAccessException("Access is denied.");
    (void)parentFd;
}

fs::path ParentDisplay(const std::string& path) { return fs::path(path).parent_path(); }

}  // namespace

// ---- IStorageItem ----

void IStorageItem::Renamed(std::string name) {
    // The path is built first, because the next line moves the name away.
    path_ = (ParentDisplay(path_) / name).string();
    name_ = std::move(name);
}

Task<void> IStorageItem::RenameAsync(std::string desiredName, NameCollisionOption option) {
    // Capturing the shared pointer keeps the item alive until the work has run, even if the caller
    // drops it. The item must therefore be owned by a shared_ptr.
    auto work = [self = shared_from_this(), desiredName = std::move(desiredName), option] {
        detail::ValidateName(desiredName);
        if (!self->parent_) throw UnauthorizedAccessException("Access is denied.");
        RefuseProtected(*self, self->parent_->Get());
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Rename, self->path_);
        // Keeping the same name succeeds without calling Place, where the item's own entry could
        // count as a collision. The test comes after the refusals, so a protected folder is
        // refused even then.
        if (desiredName == self->name_) return;
        // Place returns the name actually taken, which is the one to record. If it throws, the
        // item still describes the old entry.
        self->Renamed(detail::Place(self->parent_->Get(), self->name_, self->parent_->Get(), desiredName, option));
    };
    return Run(std::move(work));
}

Task<void> IStorageItem::DeleteAsync(StorageDeleteOption option) {
    auto work = [self = shared_from_this(), option] {
        if (!self->parent_) throw UnauthorizedAccessException("Access is denied.");
        RefuseProtected(*self, self->parent_->Get());
        // A streamed file stops serving before its entry goes.
        detail::StreamedFileHost::StopEntry(self->parent_->Get(), self->name_);
        // Only the parent is resolved; the item's own name is appended as it is, so a link is
        // judged by where it lies and not by its target.
        const auto real = detail::RealPathOf(self->parent_->Get()) / self->name_;
        // Items inside the app folders skip the trash and are removed for good, as are items
        // deleted with any other option.
        if (option == StorageDeleteOption::Default && !InsideAppFolders(real)) {
            StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Delete, self->path_);
            // A false result is not an error: control falls through and the entry is removed
            // permanently.
            if (detail::MoveToTrash(self->parent_->Get(), self->name_, real)) return;
        }
        detail::RemoveEntry(self->parent_->Get(), self->name_, self->path_);
    };
    return Run(std::move(work));
}

// ---- StorageFile ----

int StorageFile::OpenContent(int flags) const {
    // The returned descriptor belongs to the caller, which should wrap it in a UniqueFd at once.
    // The file is looked up afresh from the anchor on each call.
    if (!anchor_) throw UnauthorizedAccessException("Access is denied.");
    // O_PATH yields a handle without opening the content, so the probe below is not needed.
    if ((flags & O_PATH) != 0) return detail::OpenBeneathOrThrow(anchor_->Get(), anchorRelative_, flags).Release();
    // Look before opening: opening a FIFO for reading would count as its reader (and block),
    // and a device may do anything on open.
    {
        const auto probe = detail::OpenBeneathOrThrow(anchor_->Get(), anchorRelative_, O_PATH);
        const auto status = detail::StatFd(probe.Get());
        if (S_ISFIFO(status.st_mode)) {
            // The streamed file is recognised by device and inode, which do not depend on its
            // name. A FIFO that no host claims falls through to the refusal below.
            if (const auto host = detail::StreamedFileHost::Find(status.st_dev, status.st_ino)) {
                return host->ServeInProcess();
            }
        }
        // Directories are let through here and at the second check, so callers that need a regular
        // file must test for one themselves.
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            throw IOException("The item is not a regular file.");
        }
    }
    // Swapped for something else meanwhile: O_NONBLOCK keeps even that open from blocking.
    auto fd = detail::OpenBeneathOrThrow(anchor_->Get(), anchorRelative_, flags | O_NONBLOCK);
    // The probe may be stale by now, so the check is repeated on the descriptor that will really
    // be used.
    const auto status = detail::StatFd(fd.Get());
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) throw IOException("The item is not a regular file.");
    // The flag was added just for the open. Unless the caller asked for it, it is cleared again so
    // that later reads and writes behave as usual.
    if ((flags & O_NONBLOCK) == 0) {
        const int current = ::fcntl(fd.Get(), F_GETFL);
        if (current < 0 || ::fcntl(fd.Get(), F_SETFL, current & ~O_NONBLOCK) != 0) detail::ThrowErrno(errno);
    }
    return fd.Release();
}

// A file also has an anchor, so a rename goes through MovedTo to keep the anchor in step with the
// name.
void StorageFile::Renamed(std::string name) {
    auto path = (ParentDisplay(path_) / name).string();
    MovedTo(parent_, std::move(name), std::move(path));
}

// Points the anchor at the direct parent. A file first found as "a/b.txt" from an outer folder is
// afterwards looked up as "b.txt" from "a", because the old route no longer leads to it.
void StorageFile::MovedTo(std::shared_ptr<SharedFd> parent, std::string name, std::string path) {
    // Copied here and moved on the next line, since both fields share the descriptor. The name is
    // handled the same way.
    parent_ = parent;
    anchor_ = std::move(parent);
    anchorRelative_ = name;
    name_ = std::move(name);
    path_ = std::move(path);
}

Task<std::shared_ptr<StorageFile>> StorageFile::CopyAsync(std::shared_ptr<StorageFolder> destination,
                                                          std::string desiredName, NameCollisionOption option) {
    auto self = std::static_pointer_cast<StorageFile>(shared_from_this());
    auto work = [self, destination = std::move(destination), desiredName = std::move(desiredName), option] {
        detail::ValidateName(desiredName);
        if (!destination) throw ArgumentNullException("The destination is null.");
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Copy, self->path_);
        const UniqueFd source(self->OpenContent(O_RDONLY));
        // OpenContent accepts directories, so they are turned away here before a partial copy is
        // started.
        if (!S_ISREG(detail::StatFd(source.Get()).st_mode)) throw ArgumentException("The item is not a file.");
        // Writing under a partial name keeps a half-written file from appearing under the desired
        // name.
        const auto partial = detail::WritePartialCopy(source.Get(), destination->Fd());
        detail::PartialGuard guard(destination->Fd(), partial);
        auto placed = detail::Place(destination->Fd(), partial, destination->Fd(), desiredName, option);
        // Released only after Place has succeeded. Until then the guard still covers the partial
        // entry, so an exception from Place must leave it armed.
        guard.Release();
        // Uses the name that was placed, which can differ from desiredName depending on the
        // option.
        auto path = destination->Path() + "/" + placed;
        return std::make_shared<StorageFile>(destination->self_, std::move(placed), std::move(path));
    };
    return Run(std::move(work));
}

Task<void> StorageFile::CopyAndReplaceAsync(std::shared_ptr<StorageFile> target) {
    auto self = std::static_pointer_cast<StorageFile>(shared_from_this());
    auto work = [self, target = std::move(target)] {
        if (!target) throw ArgumentNullException("The target is null.");
        if (!target->parent_) throw UnauthorizedAccessException("Access is denied.");
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Copy, self->path_);
        const UniqueFd source(self->OpenContent(O_RDONLY));
        if (!S_ISREG(detail::StatFd(source.Get()).st_mode)) throw ArgumentException("The item is not a file.");
        // The partial copy goes into the target's own folder, so placing it stays within one
        // directory. The target object needs no update, because its parent, name and path remain
        // the same.
        const int folder = target->parent_->Get();
        const auto partial = detail::WritePartialCopy(source.Get(), folder);
        detail::PartialGuard guard(folder, partial);
        (void)detail::Place(folder, partial, folder, target->name_, NameCollisionOption::ReplaceExisting);
        guard.Release();
    };
    return Run(std::move(work));
}

Task<void> StorageFile::MoveAsync(std::shared_ptr<StorageFolder> destination, std::string desiredName,
                                  NameCollisionOption option) {
    auto self = std::static_pointer_cast<StorageFile>(shared_from_this());
    auto work = [self, destination = std::move(destination), desiredName = std::move(desiredName), option] {
        detail::ValidateName(desiredName);
        if (!destination) throw ArgumentNullException("The destination is null.");
        if (!self->parent_) throw UnauthorizedAccessException("Access is denied.");
        const auto environment = StorageEnvironment::Current();
        environment->ThrowIfFaulted(StorageOperation::Move, self->path_);
        const int from = self->parent_->Get();
        const int to = destination->Fd();
        // A forced cross-file-system move skips the rename, so the copying route below can be
        // exercised on a single file system.
        if (!environment->CrossFileSystemForced()) {
            try {
                // The ordinary case is a rename with no content copied. Only CrossDeviceException
                // leads on to the copy; other errors, such as a name collision, go straight to the
                // caller.
                auto placed = detail::Place(from, self->name_, to, desiredName, option);
                auto path = destination->Path() + "/" + placed;
                self->MovedTo(destination->self_, std::move(placed), std::move(path));
                return;
            } catch (const detail::CrossDeviceException&) {
                // Another file system: copy, then delete the source, below.
            }
        }
        const UniqueFd source(self->OpenContent(O_RDONLY));
        const auto partial = detail::WritePartialCopy(source.Get(), to);
        detail::PartialGuard guard(to, partial);
        auto placed = detail::Place(to, partial, to, desiredName, option);
        guard.Release();
        // If the source cannot be removed, the new copy is taken away again, so a failed move does
        // not leave the file in both places. The result of unlinkat is ignored so that the caller
        // sees the original error.
        try {
            detail::RemoveEntry(from, self->name_, self->path_);
        } catch (...) {
            (void)::unlinkat(to, placed.c_str(), 0);
            throw;
        }
        // The item is updated last, so after a failure it still describes the source.
        auto path = destination->Path() + "/" + placed;
        self->MovedTo(destination->self_, std::move(placed), std::move(path));
    };
    return Run(std::move(work));
}

Task<std::vector<std::uint8_t>> StorageFile::ReadAllBytesAsync() const {
    auto work = [self = shared_from_this()] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Open, self->path_);
        const UniqueFd fd(static_cast<const StorageFile&>(*self).OpenContent(O_RDONLY));
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[65536];
        // Reads until end of file and does not rely on a reported size, which a streamed source
        // may not have.
        while (true) {
            const auto got = ::read(fd.Get(), chunk, sizeof chunk);
            if (got < 0) {
                // A signal arrived before any bytes were read, so the same read is simply tried
                // again.
                if (errno == EINTR) continue;
                detail::ThrowErrno(errno);
            }
            if (got == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    };
    return Run(std::move(work));
}

// ---- StorageFolder ----

namespace {

// For "a/b/c.txt" this opens "a/b" as the parent and returns "c.txt" as the name; for "c.txt" the
// folder's own descriptor is shared and nothing is opened. The folders on the way must exist, but
// the last part need not, which is why the create methods can use it too.
Target ResolveTarget(const StorageFolder& folder, const std::shared_ptr<SharedFd>& self, const std::string& relative) {
    const auto parts = detail::SplitRelativePath(relative);
    auto parent = parts.size() == 1
                      ? self
                      : Share(detail::OpenBeneathOrThrow(folder.Fd(), detail::JoinPath(parts, parts.size() - 1),
                                                         O_PATH | O_DIRECTORY));
    const auto joined = detail::JoinPath(parts, parts.size());
    return {std::move(parent), parts.back(), folder.Path() + "/" + joined, self, joined};
}

// The absolute path of an app folder or a granted item, resolved; else the refusal.
fs::path BrokeredRealPath(const std::string& path) {
    if (path.empty() || path.front() != '/') throw ArgumentException("The path is not an absolute path.");
    std::error_code error;
    // Resolving comes before the access check, so links and ".." parts are judged by where they
    // lead and not by how they are spelled. A missing path therefore reports its own error, not a
    // refusal.
    auto real = fs::canonical(path, error);
    if (error) detail::ThrowErrno(error.value());
    if (!InsideAppFolders(real) && !StorageEnvironment::Current()->IsGranted(real)) {
        throw UnauthorizedAccessException("Access is denied.");
    }
    return real;
}

std::shared_ptr<IStorageItem> OpenBrokered(const std::string& path, StorageItemTypes wanted) {
    StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::GetItem, path);
    const auto real = BrokeredRealPath(path);
    // The root "/" has no parent and an empty filename. It serves as its own parent here and is
    // opened directly below.
    const auto parentPath = real.has_relative_path() ? real.parent_path() : real;
    auto parent = Share(UniqueFd(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
    if (parent->Get() < 0) detail::ThrowErrno(errno);
    const auto name = real.filename().string();
    // `real` contains no links, so O_NOFOLLOW matters only if the entry is replaced by a link
    // after it was resolved: the link is then not followed to its target.
    UniqueFd opened(name.empty() ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                 : ::openat(parent->Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.Valid()) detail::ThrowErrno(errno);
    // The item shows the resolved path, which can differ from the one passed in.
    auto item = ItemAt(parent, name, real.string(), std::move(opened));
    // The callers cast the result without a further check and depend on this one.
    if (item->Kind() != wanted) throw ArgumentException("The item is not of the kind asked for.");
    return item;
}

// `wanted` must agree with T, because the cast at the end is unchecked. None keeps both kinds and
// belongs with IStorageItem.
template <typename T>
std::vector<std::shared_ptr<T>> Listing(const std::shared_ptr<SharedFd>& self, const std::string& path,
                                        StorageItemTypes wanted) {
    StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::List, path);
    // Folder descriptors are opened with O_PATH and cannot be read, so "." is opened again for
    // reading. This also gives each listing its own position in the directory.
    const int fd = ::openat(self->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) detail::ThrowErrno(errno);
    std::vector<std::string> names;
    {
        detail::UniqueDir dir(::fdopendir(fd));
        if (!dir) {
            // When fdopendir fails, the descriptor is still ours to close. The error is saved
            // first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            detail::ThrowErrno(error);
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name(entry->d_name);
            // Partial names belong to copies or replacements in progress and are kept out of
            // listings.
            if (name != "." && name != ".." && !detail::IsPartialName(name)) names.emplace_back(name);
        }
    }
    // readdir promises no order. Sorting by bytes makes the result repeatable, with "B" before
    // "a".
    std::sort(names.begin(), names.end());
    std::vector<std::shared_ptr<T>> items;
    for (const auto& name : names) {
        const int opened = detail::OpenBeneath(self->Get(), name, O_PATH);
        if (opened < 0) continue;  // gone meanwhile, dangling, or a link leading out
        auto item = ItemAt(self, name, path + "/" + name, UniqueFd(opened));
        if (wanted != StorageItemTypes::None && item->Kind() != wanted) continue;
        items.push_back(std::static_pointer_cast<T>(std::move(item)));
    }
    return items;
}

}  // namespace

// The descriptor is only lent: it stays open as long as this folder or another holder of self_
// lives, so callers must not close it.
int StorageFolder::Fd() const noexcept { return self_->Get(); }

// Makes no check against app folders or grants, so the caller answers for the path. The path needs
// both a parent and a last part: "/x/LocalState" gives the parent "/x" and the name "LocalState".
std::shared_ptr<StorageFolder> StorageFolder::OpenTrusted(const fs::path& path) {
    UniqueFd self(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!self.Valid()) detail::ThrowErrno(errno);
    UniqueFd parent(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.Valid()) detail::ThrowErrno(errno);
    return MakeFolder(Share(std::move(parent)), path.filename().string(), path.string(), std::move(self));
}

Task<std::shared_ptr<StorageFile>> StorageFile::GetFileFromPathAsync(std::string path) {
    auto work = [path = std::move(path)] {
        return std::static_pointer_cast<StorageFile>(OpenBrokered(path, StorageItemTypes::File));
    };
    return Run(std::move(work));
}

Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderFromPathAsync(std::string path) {
    auto work = [path = std::move(path)] {
        return std::static_pointer_cast<StorageFolder>(OpenBrokered(path, StorageItemTypes::Folder));
    };
    return Run(std::move(work));
}

Task<std::shared_ptr<IStorageItem>> StorageFolder::TryGetItemAsync(std::string relativePath) {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self, relativePath = std::move(relativePath)]() -> std::shared_ptr<IStorageItem> {
        const auto parts = detail::SplitRelativePath(relativePath);
        Target target;
        // A missing or refused folder on the way means there is no such item, so the answer is
        // null. Other exceptions still reach the caller.
        try {
            target = ResolveTarget(*self, self->self_, relativePath);
        } catch (const FileNotFoundException&) {
            return nullptr;
        } catch (const UnauthorizedAccessException&) {
            return nullptr;
        }
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::GetItem, target.path);
        const int opened = detail::OpenBeneath(target.start->Get(), target.relative, O_PATH);
        // OpenBeneath returns a negative error number. Besides a missing entry, a route that leads
        // out of the folder (EXDEV) or through too many links (ELOOP) also counts as no item; what
        // remains, such as a lack of permission, is thrown.
        if (opened == -ENOENT || opened == -ENOTDIR || opened == -EXDEV || opened == -ELOOP) return nullptr;
        if (opened < 0) detail::ThrowErrno(-opened);
        return ItemAt(target.parent, target.name, target.path, UniqueFd(opened), target.start, target.relative);
    };
    return Run(std::move(work));
}

namespace {

// Looks up an item of one kind; the other kind is an ArgumentException.
template <typename T>
std::shared_ptr<T> GetOfKind(const StorageFolder& folder, const std::shared_ptr<SharedFd>& self,
                             const std::string& relativePath, StorageItemTypes kind) {
    const auto target = ResolveTarget(folder, self, relativePath);
    StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::GetItem, target.path);
    // The whole route is opened from `start`, not just the name from `parent`. A link in "a" that
    // points to "../b" is thus measured against the folder where the lookup began, which it does
    // not leave.
    auto item = ItemAt(target.parent, target.name, target.path,
                       detail::OpenBeneathOrThrow(target.start->Get(), target.relative, O_PATH), target.start,
                       target.relative);
    if (item->Kind() != kind) throw ArgumentException("The item is not of the kind asked for.");
    return std::static_pointer_cast<T>(std::move(item));
}

}  // namespace

Task<std::shared_ptr<StorageFile>> StorageFolder::GetFileAsync(std::string relativePath) {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self, relativePath = std::move(relativePath)] {
        return GetOfKind<StorageFile>(*self, self->self_, relativePath, StorageItemTypes::File);
    };
    return Run(std::move(work));
}

Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderAsync(std::string relativePath) {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self, relativePath = std::move(relativePath)] {
        return GetOfKind<StorageFolder>(*self, self->self_, relativePath, StorageItemTypes::Folder);
    };
    return Run(std::move(work));
}

namespace {

// Creates an empty file at `name` by `option`; returns the name taken.
std::string CreateFileEntry(int dirfd, const std::string& name, CreationCollisionOption option) {
    // O_CREAT with O_EXCL tests for the name and takes it in one step, so two creators cannot both
    // succeed, and an existing link is not written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    switch (option) {
        case CreationCollisionOption::ReplaceExisting: {
            struct stat info {};
            if (detail::StatEntry(dirfd, name, info) && S_ISDIR(info.st_mode)) {
                throw ArgumentException("A folder of that name exists.");
            }
            // The empty file is prepared under a partial name and then placed over the old one, so
            // a failure before that point leaves the existing file as it was.
            const auto partial = detail::PartialName();
            UniqueFd fd(::openat(dirfd, partial.c_str(), flags, kFileMode));
            if (!fd.Valid()) detail::ThrowErrno(errno);
            detail::PartialGuard guard(dirfd, partial);
            if (::fsync(fd.Get()) != 0) detail::ThrowErrno(errno);
            auto placed = detail::Place(dirfd, partial, dirfd, name, NameCollisionOption::ReplaceExisting);
            guard.Release();
            return placed;
        }
        case CreationCollisionOption::OpenIfExists: {
            // Only the entry is wanted, so the descriptor is closed on return. An existing file
            // keeps its content.
            const UniqueFd fd(::openat(dirfd, name.c_str(), flags, kFileMode));
            if (fd.Valid()) return name;
            if (errno != EEXIST) detail::ThrowErrno(errno);
            // EEXIST says only that something has the name. It is opened to make sure it is a
            // regular file, so a folder is refused.
            const auto existing = detail::OpenBeneathOrThrow(dirfd, name, O_PATH);
            if (!S_ISREG(detail::StatFd(existing.Get()).st_mode)) throw ArgumentException("The item is not a file.");
            return name;
        }
        case CreationCollisionOption::FailIfExists:
        case CreationCollisionOption::GenerateUniqueName:
            break;
    }
    // Both remaining options start with the name itself. FailIfExists stops at the first
    // collision, while GenerateUniqueName goes on with UniqueCandidate for n = 2, 3 and so on.
    for (int n = 1; n <= kMaxUniqueCandidates; ++n) {
        const auto candidate = n == 1 ? name : detail::UniqueCandidate(name, n);
        const UniqueFd fd(::openat(dirfd, candidate.c_str(), flags, kFileMode));
        if (fd.Valid()) return candidate;
        if (errno != EEXIST || option == CreationCollisionOption::FailIfExists) detail::ThrowErrno(errno);
    }
    // Reached when all the candidate names were taken.
    detail::ThrowErrno(EEXIST);
}

// Makes a folder at `name` by `option`; returns the name taken. A replaced folder is moved
// aside first and put back when the new one cannot be made.
std::string CreateFolderEntry(int dirfd, const std::string& name, CreationCollisionOption option,
                              const std::string& path) {
    const auto environment = StorageEnvironment::Current();
    switch (option) {
        case CreationCollisionOption::ReplaceExisting: {
            struct stat info {};
            // With nothing to replace, control leaves the switch and creates the folder below. If
            // the name is taken in the meantime, that is an error there, since the option is not
            // GenerateUniqueName.
            if (!detail::StatEntry(dirfd, name, info)) break;
            if (!S_ISDIR(info.st_mode)) throw ArgumentException("A file of that name exists.");
            const auto aside = detail::PartialName();
            // Renaming aside keeps the old folder and its contents whole until the new one exists,
            // and RenameNoReplace cannot overwrite another entry.
            if (const int moved = detail::RenameNoReplace(dirfd, name, dirfd, aside); moved != 0) {
                detail::ThrowErrno(-moved);
            }
            try {
                // Checked inside the try block, so an injected failure also goes through the step
                // that puts the old folder back.
                environment->ThrowIfFaulted(StorageOperation::CreateFolder, path);
                if (::mkdirat(dirfd, name.c_str(), kFolderMode) != 0) detail::ThrowErrno(errno);
            } catch (...) {
                (void)::renameat(dirfd, aside.c_str(), dirfd, name.c_str());
                throw;
            }
            // The old contents go only now that the new folder stands, since they could not be
            // restored afterwards.
            detail::RemoveEntry(dirfd, aside, fs::path(path).parent_path() / aside);
            return name;
        }
        case CreationCollisionOption::OpenIfExists: {
            environment->ThrowIfFaulted(StorageOperation::CreateFolder, path);
            // Creating first and looking only after EEXIST leaves no gap in which another process
            // could take the name unnoticed.
            if (::mkdirat(dirfd, name.c_str(), kFolderMode) == 0) return name;
            if (errno != EEXIST) detail::ThrowErrno(errno);
            const auto existing = detail::OpenBeneathOrThrow(dirfd, name, O_PATH);
            if (!S_ISDIR(detail::StatFd(existing.Get()).st_mode)) throw ArgumentException("The item is not a folder.");
            return name;
        }
        case CreationCollisionOption::FailIfExists:
        case CreationCollisionOption::GenerateUniqueName:
            break;
    }
    // ReplaceExisting also arrives here when no entry was there. It left before its own check, so
    // an injected failure is consulted once on each route.
    environment->ThrowIfFaulted(StorageOperation::CreateFolder, path);
    for (int n = 1; n <= kMaxUniqueCandidates; ++n) {
        const auto candidate = n == 1 ? name : detail::UniqueCandidate(name, n);
        if (::mkdirat(dirfd, candidate.c_str(), kFolderMode) == 0) return candidate;
        if (errno != EEXIST || option != CreationCollisionOption::GenerateUniqueName) detail::ThrowErrno(errno);
    }
    detail::ThrowErrno(EEXIST);
}

}  // namespace

Task<std::shared_ptr<StorageFile>> StorageFolder::CreateFileAsync(std::string relativePath,
                                                                  CreationCollisionOption option) {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self, relativePath = std::move(relativePath), option] {
        const auto target = ResolveTarget(*self, self->self_, relativePath);
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::CreateFile, target.path);
        auto name = CreateFileEntry(target.parent->Get(), target.name, option);
        // The path is rebuilt from the name actually taken, which GenerateUniqueName may have
        // changed; the parent part stays the same.
        auto path = (ParentDisplay(target.path) / name).string();
        return std::make_shared<StorageFile>(target.parent, std::move(name), std::move(path));
    };
    return Run(std::move(work));
}

Task<std::shared_ptr<StorageFolder>> StorageFolder::CreateFolderAsync(std::string relativePath,
                                                                      CreationCollisionOption option) {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self, relativePath = std::move(relativePath), option] {
        const auto target = ResolveTarget(*self, self->self_, relativePath);
        // Missing folders on the way are not created: ResolveTarget has already thrown for them.
        auto name = CreateFolderEntry(target.parent->Get(), target.name, option, target.path);
        auto path = (ParentDisplay(target.path) / name).string();
        // If the new folder has been replaced by a file or a link since it was made, these flags
        // make the open fail, so the item cannot end up on something else.
        auto opened = detail::OpenBeneathOrThrow(target.parent->Get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
        return MakeFolder(target.parent, std::move(name), std::move(path), std::move(opened));
    };
    return Run(std::move(work));
}

Task<std::vector<std::shared_ptr<StorageFile>>> StorageFolder::GetFilesAsync() {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self] { return Listing<StorageFile>(self->self_, self->Path(), StorageItemTypes::File); };
    return Run(std::move(work));
}

Task<std::vector<std::shared_ptr<StorageFolder>>> StorageFolder::GetFoldersAsync() {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    auto work = [self] { return Listing<StorageFolder>(self->self_, self->Path(), StorageItemTypes::Folder); };
    return Run(std::move(work));
}

Task<std::vector<std::shared_ptr<IStorageItem>>> StorageFolder::GetItemsAsync() {
    auto self = std::static_pointer_cast<StorageFolder>(shared_from_this());
    // None asks for files and folders together.
    auto work = [self] { return Listing<IStorageItem>(self->self_, self->Path(), StorageItemTypes::None); };
    return Run(std::move(work));
}

// ---- ApplicationDataFolders ----

namespace {

// Used both to create the folders and to list them in Roots(), so a folder handed out by AppFolder
// is also recognised by the access checks.
constexpr const char* kLocalState = "LocalState";
constexpr const char* kRoamingState = "RoamingState";
constexpr const char* kTempState = "TempState";
constexpr const char* kLocalCache = "LocalCache";

std::shared_ptr<StorageFolder> AppFolder(const char* name) {
    const auto root = appmodel::AppDataPaths::Root();
    const auto path = root / name;
    std::error_code ignored;
    if (!fs::exists(path, ignored)) {
        // An error here is ignored because the mkdir below fails too if the root is still missing,
        // and that error is thrown.
        fs::create_directories(root, ignored);
        // Mode 0700 keeps other users out. EEXIST is accepted because another thread or process
        // may have created the folder since the check above.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) detail::ThrowErrno(errno);
    }
    return StorageFolder::OpenTrusted(path);
}

}  // namespace

std::shared_ptr<StorageFolder> ApplicationDataFolders::LocalFolder() { return AppFolder(kLocalState); }
std::shared_ptr<StorageFolder> ApplicationDataFolders::RoamingFolder() { return AppFolder(kRoamingState); }
std::shared_ptr<StorageFolder> ApplicationDataFolders::TemporaryFolder() { return AppFolder(kTempState); }
std::shared_ptr<StorageFolder> ApplicationDataFolders::LocalCacheFolder() { return AppFolder(kLocalCache); }

// The match is exact and case-sensitive, and these names are not the directory names:
// "LocalFolder" opens "LocalState".
std::shared_ptr<StorageFolder> ApplicationDataFolders::ByName(const std::string& name) {
    if (name == "LocalFolder") return LocalFolder();
    if (name == "RoamingFolder") return RoamingFolder();
    if (name == "TemporaryFolder") return TemporaryFolder();
    if (name == "LocalCacheFolder") return LocalCacheFolder();
    if (name == "SharedLocalFolder") return SharedLocalFolder();
    throw ArgumentException("No application data folder has that name.");
}

// Returns paths without creating or resolving them, so some may not exist yet. The common root is
// not in the list; IsProtectedRoot adds it separately.
std::vector<fs::path> ApplicationDataFolders::Roots() {
    const auto root = appmodel::AppDataPaths::Root();
    return {root / kLocalState, root / kRoamingState, root / kTempState, root / kLocalCache};
}

}  // namespace plat::storage
