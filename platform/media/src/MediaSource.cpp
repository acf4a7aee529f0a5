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

std::shared_ptr<plat::media::MediaStreamSource> MediaSource::MediaStreamSource() const {
    return std::dynamic_pointer_cast<plat::media::MediaStreamSource>(source_);
}

}  // namespace plat::media
