/*
 * Holds a remote track's current source behind a mutex and tells listeners when it is replaced.
 * SetSource and ResetSource swap it and post the change to the notification context, while a swap
 * armed by SetSourceAfterNextRead happens inside the next successful Source call. Events are
 * raised with the mutex released, so a handler can read the source again.
 */
#include "plat/webrtc/InMemoryMediaStreamTrack.h"

#include "plat/Exception.h"
#include "plat/media/MediaStreamSource.h"

namespace plat::webrtc {

InMemoryMediaStreamTrack::InMemoryMediaStreamTrack(std::shared_ptr<SyncContext> notifications,
                                                   std::shared_ptr<media::IMediaSource> source)
    : notifications_(std::move(notifications)), source_(std::move(source)) {}

std::shared_ptr<media::IMediaSource> InMemoryMediaStreamTrack::Source() const {
    std::shared_ptr<media::IMediaSource> current;
    {
        std::lock_guard lock(mutex_);
        if (!read_failure_.empty()) {
            throw Exception(read_failure_);
        }
        current = source_;
        if (!after_next_read_) {
            return current;
        }
        source_ = std::move(*after_next_read_);
        after_next_read_.reset();
    }
    // Raised on the reader's own thread before the old source is returned, so the caller ends up
    // with a source that has already been replaced.
    OnMediaSourceChanged.Raise();
    return current;
}

bool InMemoryMediaStreamTrack::ResetSource() {
    {
        std::lock_guard lock(mutex_);
        if (dead_) {
            return false;
        }
        // With no source there is nothing to replace: the answer is true, but no change is
        // announced.
        if (!source_) {
            return true;
        }
        source_ = std::make_shared<media::MediaStreamSource>();
    }
    AnnounceChange();
    return true;
}

void InMemoryMediaStreamTrack::SetSource(std::shared_ptr<media::IMediaSource> source) {
    {
        std::lock_guard lock(mutex_);
        source_ = std::move(source);
    }
    AnnounceChange();
}

void InMemoryMediaStreamTrack::SetSourceAfterNextRead(std::shared_ptr<media::IMediaSource> source) {
    std::lock_guard lock(mutex_);
    // Arms the swap even for a null source, in which case the next read leaves the track without
    // one.
    after_next_read_ = std::move(source);
}

void InMemoryMediaStreamTrack::MarkDead() {
    std::lock_guard lock(mutex_);
    dead_ = true;
}

void InMemoryMediaStreamTrack::FailSourceReads(std::string errorText) {
    std::lock_guard lock(mutex_);
    read_failure_ = std::move(errorText);
}

void InMemoryMediaStreamTrack::AnnounceChange() {
    // Refused once the engine has stopped: nobody hears of the change any more.
    (void)notifications_->TryPost([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->OnMediaSourceChanged.Raise();
        }
    });
}

}  // namespace plat::webrtc
