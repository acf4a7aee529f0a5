// Properties of items and the content types of files.

#include <fcntl.h>
#include <sys/statvfs.h>

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "FileSystem.h"
#include "plat/TaskCombinators.h"
#include "plat/imaging/ImageSize.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {
namespace {

constexpr const char* kMimeTypesFile = "/etc/mime.types";
constexpr const char* kDefaultContentType = "application/octet-stream";
constexpr const char* kFileAttributes = "System.FileAttributes";
constexpr const char* kFreeSpace = "System.FreeSpace";
constexpr std::uint32_t kHiddenAttribute = 2;
constexpr std::uint32_t kFolderAttribute = 16;
// Enough for a JPEG whose frame header follows a large metadata segment.
constexpr std::uint32_t kImageHeaderBytes = 256 * 1024;

std::unordered_map<std::string, std::string> ReadMimeTypes() {
    std::unordered_map<std::string, std::string> types;
    std::ifstream in(kMimeTypesFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string type;
        std::string extension;
        fields >> type;
        while (fields >> extension) types.emplace(extension, type);
    }
    return types;
}

std::string LowerAscii(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::string StorageFile::ContentType() const {
    static const auto types = ReadMimeTypes();  // read once; never changed after
    const auto dot = name_.rfind('.');
    if (dot == std::string::npos || dot + 1 == name_.size()) return kDefaultContentType;
    const auto found = types.find(LowerAscii(name_.substr(dot + 1)));
    return found == types.end() ? kDefaultContentType : found->second;
}

struct ::stat StorageFile::Stat() const {
    const detail::UniqueFd fd(OpenContent(O_PATH));
    return detail::StatFd(fd.Get());
}

struct ::stat StorageFolder::Stat() const { return detail::StatFd(Fd()); }

std::string IStorageItem::FolderRelativeId() const {
    const auto info = Stat();
    std::ostringstream id;
    id << std::hex << static_cast<std::uint64_t>(info.st_dev) << ':' << static_cast<std::uint64_t>(info.st_ino);
    return id.str();
}

Task<BasicProperties> IStorageItem::GetBasicPropertiesAsync() const {
    auto work = [self = shared_from_this()] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Properties, self->Path());
        const auto info = self->Stat();
        return BasicProperties{S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size),
                               static_cast<std::int64_t>(info.st_mtim.tv_sec)};
    };
    return Run(std::move(work));
}

Task<PropertyMap> IStorageItem::RetrievePropertiesAsync(std::vector<std::string> names) const {
    auto work = [self = shared_from_this(), names = std::move(names)] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Properties, self->Path());
        PropertyMap values;
        for (const auto& name : names) {
            if (name == kFileAttributes) {
                std::uint32_t attributes = 0;
                if (!self->Name().empty() && self->Name().front() == '.') attributes |= kHiddenAttribute;
                if (self->IsOfType(StorageItemTypes::Folder)) attributes |= kFolderAttribute;
                values[name] = attributes;
            } else if (name == kFreeSpace) {
                const detail::UniqueFd fd = self->IsOfType(StorageItemTypes::Folder)
                    ? detail::UniqueFd(::openat(static_cast<const StorageFolder&>(*self).Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                    : detail::UniqueFd(static_cast<const StorageFile&>(*self).OpenContent(O_RDONLY));
                if (!fd.Valid()) detail::ThrowErrno(errno);
                struct statvfs space {};
                if (::fstatvfs(fd.Get(), &space) != 0) detail::ThrowErrno(errno);
                values[name] = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
            }
        }
        return values;
    };
    return Run(std::move(work));
}

Task<MediaSize> StorageFile::GetImagePropertiesAsync() const {
    auto work = [self = std::static_pointer_cast<const StorageFile>(shared_from_this())] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Properties, self->Path());
        detail::UniqueFd fd(self->OpenContent(O_RDONLY));
        if (!S_ISREG(detail::StatFd(fd.Get()).st_mode)) return MediaSize{};
        const RandomAccessStream::Lease lease(std::make_shared<detail::SharedFd>(std::move(fd)));
        const auto header = lease.ReadAt(0, kImageHeaderBytes);
        const auto size = imaging::ReadImageSize(header);
        return size ? MediaSize{size->Width, size->Height} : MediaSize{};
    };
    return Run(std::move(work));
}

Task<MediaSize> StorageFile::GetVideoPropertiesAsync() const {
    auto work = [self = shared_from_this()] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Properties, self->Path());
        const auto [width, height] = StorageEnvironment::Current()->VideoPropertiesOf(self->Path());
        return MediaSize{width, height};
    };
    return Run(std::move(work));
}

Task<std::shared_ptr<RandomAccessStream>> StorageFile::OpenAsync(FileAccessMode mode) const {
    auto work = [self = std::static_pointer_cast<const StorageFile>(shared_from_this()), mode] {
        StorageEnvironment::Current()->ThrowIfFaulted(StorageOperation::Open, self->Path());
        detail::UniqueFd fd(self->OpenContent(mode == FileAccessMode::ReadWrite ? O_RDWR : O_RDONLY));
        if (!S_ISREG(detail::StatFd(fd.Get()).st_mode)) throw ArgumentException("The item is not a file.");
        return std::make_shared<RandomAccessStream>(std::make_shared<detail::SharedFd>(std::move(fd)), mode,
                                                    self->ContentType());
    };
    return Run(std::move(work));
}

}  // namespace plat::storage
