#pragma once

// What a player is handed: a media source made from some IMediaSource.

#include <memory>

#include "plat/media/IMediaSource.h"
#include "plat/media/MediaStreamSource.h"

namespace plat::media {

class MediaSource final {
public:
    // Throws plat::ArgumentNullException for a null source.
    [[nodiscard]] static std::shared_ptr<MediaSource> CreateFromIMediaSource(
        std::shared_ptr<IMediaSource> source);

    // The stream source this media source was made from; null when it was made from another
    // kind of source.
    [[nodiscard]] std::shared_ptr<plat::media::MediaStreamSource> MediaStreamSource() const;

    explicit MediaSource(std::shared_ptr<IMediaSource> source) : source_(std::move(source)) {}

private:
    std::shared_ptr<IMediaSource> source_;
};

}  // namespace plat::media
