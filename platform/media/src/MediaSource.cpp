#include "plat/media/MediaSource.h"

#include "plat/Exception.h"

namespace plat::media {

std::shared_ptr<MediaSource> MediaSource::CreateFromIMediaSource(
    std::shared_ptr<IMediaSource> source) {
    if (!source) {
        throw ArgumentNullException("The media source must not be null.", "source", nullptr);
    }
    return std::make_shared<MediaSource>(std::move(source));
}

namespace {

// A file the player would open.
class StorageFileSource final : public IMediaSource {
public:
    explicit StorageFileSource(std::shared_ptr<plat::storage::StorageFile> file) : file_(std::move(file)) {}
    [[nodiscard]] const std::shared_ptr<plat::storage::StorageFile>& File() const noexcept { return file_; }

private:
    std::shared_ptr<plat::storage::StorageFile> file_;
};

}  // namespace

std::shared_ptr<MediaSource> MediaSource::CreateFromStorageFile(std::shared_ptr<plat::storage::StorageFile> file) {
    if (!file) {
        throw ArgumentNullException("The file must not be null.", "file", nullptr);
    }
    return std::make_shared<MediaSource>(std::make_shared<StorageFileSource>(std::move(file)));
}

std::shared_ptr<plat::storage::StorageFile> MediaSource::StorageFile() const {
    const auto source = std::dynamic_pointer_cast<StorageFileSource>(source_);
    return source ? source->File() : nullptr;
}

std::shared_ptr<plat::media::MediaStreamSource> MediaSource::MediaStreamSource() const {
    return std::dynamic_pointer_cast<plat::media::MediaStreamSource>(source_);
}

}  // namespace plat::media
