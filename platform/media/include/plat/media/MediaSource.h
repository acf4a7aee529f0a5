#pragma once

// What a player is handed: a media source made from some IMediaSource.

#include <memory>

#include "plat/media/IMediaSource.h"
#include "plat/media/MediaStreamSource.h"
#include "plat/storage/StorageItems.h"

namespace plat::media {

class MediaSource final {
public:
    // Throws plat::ArgumentNullException for a null source.
    [[nodiscard]] static std::shared_ptr<MediaSource> CreateFromIMediaSource(
        std::shared_ptr<IMediaSource> source);

    // A source over a file on disk (a video the player would open). Throws
    // plat::ArgumentNullException for a null file.
    [[nodiscard]] static std::shared_ptr<MediaSource> CreateFromStorageFile(
        std::shared_ptr<plat::storage::StorageFile> file);
    // The file this media source was made from; null for other sources.
    [[nodiscard]] std::shared_ptr<plat::storage::StorageFile> StorageFile() const;

    // The stream source this media source was made from; null when it was made from another
    // kind of source.
    [[nodiscard]] std::shared_ptr<plat::media::MediaStreamSource> MediaStreamSource() const;

    explicit MediaSource(std::shared_ptr<IMediaSource> source) : source_(std::move(source)) {}

private:
    std::shared_ptr<IMediaSource> source_;
};

}  // namespace plat::media
