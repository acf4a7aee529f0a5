#pragma once

// Files and folders, reached through file descriptors. A folder holds a descriptor of itself;
// a file holds the descriptor of the folder its entry lives in and its entry name, so a
// delete or rename acts on the entry (a link, never its target). Every relative path given to
// a folder resolves beneath that folder; links that would leave it are refused.
//
// Every asynchronous member does its blocking work on the thread pool and completes there.
// Failures: FileNotFoundException, UnauthorizedAccessException, ArgumentException (bad name or
// path, wrong kind), PlatformException (0x800700B7 exists, 0x80070070 disk full, 0x80070091
// not empty), IOException. Messages never carry a path or name.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <variant>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/RandomAccessStream.h"
#include "plat/storage/RandomAccessStreamReference.h"
#include "plat/storage/StorageTypes.h"
#include "plat/storage/StreamedFiles.h"
#include "plat/storage/Thumbnails.h"

namespace plat::storage {

namespace detail {
class SharedFd;
class StreamedFileHost;
}

class StorageFolder;

// A name for one item, as every create, copy and rename demands it: non-empty, at most 255
// bytes, not "." or "..", without "/", "\\" or NUL. Otherwise ArgumentException.
void ValidateItemName(std::string_view name);

struct MediaSize {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

struct BasicProperties {
    std::uint64_t Size = 0;
    std::int64_t DateModifiedUnixSeconds = 0;
};

// "System.FileAttributes" (uint32: 2 for a dot-name, 16 for a folder) and "System.FreeSpace"
// (uint64, from statvfs); other names are absent from the result.
using PropertyValue = std::variant<std::uint32_t, std::uint64_t>;
using PropertyMap = std::map<std::string, PropertyValue>;

class IStorageItem : public std::enable_shared_from_this<IStorageItem> {
public:
    virtual ~IStorageItem() = default;

    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    [[nodiscard]] const std::string& Path() const noexcept { return path_; }
    [[nodiscard]] virtual StorageItemTypes Kind() const noexcept = 0;
    [[nodiscard]] bool IsOfType(StorageItemTypes kind) const noexcept { return Kind() == kind; }

    // Renames within the item's folder.
    Task<void> RenameAsync(std::string desiredName,
                           NameCollisionOption option = NameCollisionOption::FailIfExists);
    // Default: permanent inside the app's folders, elsewhere into the user's trash (permanent
    // when the trash is on another file system). PermanentDelete follows no link.
    Task<void> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default);

    Task<BasicProperties> GetBasicPropertiesAsync() const;
    Task<PropertyMap> RetrievePropertiesAsync(std::vector<std::string> names) const;
    // Device and inode, in hex ("<device>:<inode>").
    [[nodiscard]] std::string FolderRelativeId() const;

protected:
    IStorageItem(std::shared_ptr<detail::SharedFd> parent, std::string name, std::string path)
        : parent_(std::move(parent)), name_(std::move(name)), path_(std::move(path)) {}

    // The item's status, following a link that stays beneath where it was found.
    [[nodiscard]] virtual struct ::stat Stat() const = 0;

    // Called after a successful rename on one file system.
    virtual void Renamed(std::string name);

    std::shared_ptr<detail::SharedFd> parent_;  // may be null for a root opened by path
    std::string name_;
    std::string path_;

    friend class StorageFolder;
    friend class StorageFile;
};

class StorageFile final : public IStorageItem {
public:
    [[nodiscard]] StorageItemTypes Kind() const noexcept override { return StorageItemTypes::File; }

    // Absolute path of an app folder's or a granted item's file.
    static Task<std::shared_ptr<StorageFile>> GetFileFromPathAsync(std::string path);
    // A file of the package ("ms-appx:///<relative path>") or of the local folder
    // ("ms-appdata:///local/<relative path>"), schemes in any case; the path is resolved inside
    // that folder under the relative-path rules of StorageFolder::GetFileAsync, so no name,
    // link or "..", can lead out of it. Other URIs: ArgumentException.
    static Task<std::shared_ptr<StorageFile>> GetFileFromApplicationUriAsync(std::string uri);

    Task<std::shared_ptr<StorageFile>> CopyAsync(
        std::shared_ptr<StorageFolder> destination, std::string desiredName,
        NameCollisionOption option = NameCollisionOption::FailIfExists);
    // The content of this file replaces `target`'s, which keeps its name and place; reaches
    // the target through the folder it was found in, so a granted file alone is enough.
    Task<void> CopyAndReplaceAsync(std::shared_ptr<StorageFile> target);
    Task<void> MoveAsync(std::shared_ptr<StorageFolder> destination, std::string desiredName,
                         NameCollisionOption option = NameCollisionOption::FailIfExists);

    // From /etc/mime.types by extension; else "application/octet-stream".
    [[nodiscard]] std::string ContentType() const;
    Task<std::shared_ptr<RandomAccessStream>> OpenReadAsync() const { return OpenAsync(FileAccessMode::Read); }
    Task<std::shared_ptr<RandomAccessStream>> OpenAsync(FileAccessMode mode) const;

    // The pixel size the image's header declares (0, 0 for other files).
    Task<MediaSize> GetImagePropertiesAsync() const;
    // The video's frame size as the platform reports it (0, 0 here unless a test sets one).
    Task<MediaSize> GetVideoPropertiesAsync() const;

    // A thumbnail for `mode`, null when the mode has none for this file. Without a size the
    // longest edge is kDefaultThumbnailEdge. Here: a PNG or JPEG picture is shrunk (never
    // grown) to the requested longest edge and given as a JPEG of type Image; any other file
    // gets a generic icon, except in PicturesView, which gives nothing. Fails as the file's
    // reads fail (FileNotFoundException for a deleted file).
    Task<std::shared_ptr<StorageItemThumbnail>> GetScaledImageAsThumbnailAsync(ThumbnailMode mode) const;
    Task<std::shared_ptr<StorageItemThumbnail>> GetScaledImageAsThumbnailAsync(
        ThumbnailMode mode, std::uint32_t requestedSize, ThumbnailOptions options = ThumbnailOptions::None) const;

    // A file at `fileToReplace`'s place (its name, folder and type kept) whose every read
    // calls `handler`; see StreamedFiles.h. `thumbnail` may be null.
    static Task<std::shared_ptr<StorageFile>> ReplaceWithStreamedFileAsync(
        std::shared_ptr<StorageFile> fileToReplace, StreamedFileDataRequestedHandler handler,
        std::shared_ptr<RandomAccessStreamReference> thumbnail);
    // The thumbnail a streamed file was made with (null for other files).
    [[nodiscard]] std::shared_ptr<RandomAccessStreamReference> StreamedThumbnail() const;

    // The file's bytes in one read (for tests and small files).
    Task<std::vector<std::uint8_t>> ReadAllBytesAsync() const;

    // Opens the entry's content; used by streams. Throws as the class comment says.
    [[nodiscard]] int OpenContent(int flags) const;

    StorageFile(std::shared_ptr<detail::SharedFd> parent, std::string name, std::string path)
        : IStorageItem(parent, name, std::move(path)), anchor_(std::move(parent)), anchorRelative_(std::move(name)) {}
    // A file found through `relative` beneath `anchor`: its content opens the same way, so a
    // link that stays beneath the folder the lookup began at keeps working.
    StorageFile(std::shared_ptr<detail::SharedFd> parent, std::string name, std::string path,
                std::shared_ptr<detail::SharedFd> anchor, std::string relative)
        : IStorageItem(std::move(parent), std::move(name), std::move(path)),
          anchor_(std::move(anchor)),
          anchorRelative_(std::move(relative)) {}

private:
    [[nodiscard]] struct ::stat Stat() const override;
    void Renamed(std::string name) override;
    void MovedTo(std::shared_ptr<detail::SharedFd> parent, std::string name, std::string path);

    std::shared_ptr<detail::SharedFd> anchor_;
    std::string anchorRelative_;
    // Set on the file a streamed replacement made: it keeps the serving thread alive.
    std::shared_ptr<detail::StreamedFileHost> streamed_;
};

class StorageFolder final : public IStorageItem {
public:
    [[nodiscard]] StorageItemTypes Kind() const noexcept override { return StorageItemTypes::Folder; }

    static Task<std::shared_ptr<StorageFolder>> GetFolderFromPathAsync(std::string path);

    Task<std::shared_ptr<StorageFile>> GetFileAsync(std::string relativePath);
    Task<std::shared_ptr<StorageFolder>> GetFolderAsync(std::string relativePath);
    // Null where nothing is there or a link leads out of this folder.
    Task<std::shared_ptr<IStorageItem>> TryGetItemAsync(std::string relativePath);
    Task<std::shared_ptr<StorageFile>> CreateFileAsync(
        std::string relativePath, CreationCollisionOption option = CreationCollisionOption::FailIfExists);
    Task<std::shared_ptr<StorageFolder>> CreateFolderAsync(
        std::string relativePath, CreationCollisionOption option = CreationCollisionOption::FailIfExists);
    // Ordered by name (bytes); links leading out and the layer's own partial files are skipped.
    Task<std::vector<std::shared_ptr<StorageFile>>> GetFilesAsync();
    Task<std::vector<std::shared_ptr<StorageFolder>>> GetFoldersAsync();
    Task<std::vector<std::shared_ptr<IStorageItem>>> GetItemsAsync();

    // The folder's own descriptor (O_PATH).
    [[nodiscard]] int Fd() const noexcept;

    StorageFolder(std::shared_ptr<detail::SharedFd> parent, std::string name, std::string path,
                  std::shared_ptr<detail::SharedFd> self)
        : IStorageItem(std::move(parent), std::move(name), std::move(path)), self_(std::move(self)) {}

    // Opens an existing folder by absolute path with no access check (app folders).
    [[nodiscard]] static std::shared_ptr<StorageFolder> OpenTrusted(const std::filesystem::path& path);

private:
    [[nodiscard]] struct ::stat Stat() const override;
    friend class StorageFile;
    std::shared_ptr<detail::SharedFd> self_;
};

// The app's data folders, under the app data root, made 0700 on first use.
class ApplicationDataFolders {
public:
    ApplicationDataFolders() = delete;
    [[nodiscard]] static std::shared_ptr<StorageFolder> LocalFolder();
    [[nodiscard]] static std::shared_ptr<StorageFolder> RoamingFolder();
    [[nodiscard]] static std::shared_ptr<StorageFolder> TemporaryFolder();
    [[nodiscard]] static std::shared_ptr<StorageFolder> LocalCacheFolder();
    // The platform has no shared local folder here.
    [[nodiscard]] static std::shared_ptr<StorageFolder> SharedLocalFolder() { return nullptr; }
    // "LocalFolder", "RoamingFolder", "TemporaryFolder", "LocalCacheFolder", "SharedLocalFolder"
    // (case-sensitive); others: ArgumentException.
    [[nodiscard]] static std::shared_ptr<StorageFolder> ByName(const std::string& name);
    // The real paths of the four folders (whether or not made yet).
    [[nodiscard]] static std::vector<std::filesystem::path> Roots();
};

}  // namespace plat::storage
