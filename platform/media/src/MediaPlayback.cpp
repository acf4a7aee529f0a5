#include "plat/media/MediaPlayback.h"

#include "plat/Exception.h"
#include "plat/ThreadPool.h"

namespace plat::media {

MediaPlaybackItem::MediaPlaybackItem(std::shared_ptr<MediaSource> source) : source_(std::move(source)) {
    if (!source_) throw ArgumentNullException("The source is null.");
}

void MediaPlaybackList::AddItem(std::shared_ptr<MediaPlaybackItem> item) {
    if (!item) throw ArgumentNullException("The item is null.");
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
}

std::vector<std::shared_ptr<MediaPlaybackItem>> MediaPlaybackList::Items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void MediaPlaybackList::RaiseItemFailed(std::shared_ptr<MediaPlaybackItem> item, MediaPlaybackItemError error) {
    ThreadPool::Default()->Post([self = shared_from_this(), item = std::move(item), error] {
        self->ItemFailed.Raise(self, MediaPlaybackItemFailedEventArgs{item, error});
    });
}

}  // namespace plat::media
