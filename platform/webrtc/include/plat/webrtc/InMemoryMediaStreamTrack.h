#pragma once

// A remote media track of the in-memory engine, with the controls a test needs to play the
// part of a remote camera.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plat/SyncContext.h"
#include "plat/media/IMediaSource.h"
#include "plat/webrtc/MediaStreamTrack.h"

namespace plat::webrtc {

// Safe from any thread. Source changes are raised on the engine thread given at
// construction, except the one of SetSourceAfterNextRead (see there).
class InMemoryMediaStreamTrack final
    : public MediaStreamTrack,
      public std::enable_shared_from_this<InMemoryMediaStreamTrack> {
public:
    InMemoryMediaStreamTrack(std::shared_ptr<SyncContext> notifications,
                             std::shared_ptr<media::IMediaSource> source);

    // Throws plat::Exception with the text of FailSourceReads while reads fail.
    [[nodiscard]] std::shared_ptr<media::IMediaSource> Source() const override;
    // False once the track is dead. Otherwise true; a track that has a source gets a fresh
    // media stream source and announces it.
    [[nodiscard]] bool ResetSource() override;

    // --- Test controls ---

    // Replaces the source (null: none) and announces the change.
    void SetSource(std::shared_ptr<media::IMediaSource> source);
    // The next Source() read still returns the current source, then, inside that read and on
    // the reading thread, replaces it with `source` and raises the change: the source appears
    // between a reader's first look and whatever it does next.
    void SetSourceAfterNextRead(std::shared_ptr<media::IMediaSource> source);
    // The track has ended: ResetSource answers false from now on.
    void MarkDead();
    // Every Source() read throws with `errorText`; an empty text lets reads succeed again.
    void FailSourceReads(std::string errorText);

private:
    void AnnounceChange();

    const std::shared_ptr<SyncContext> notifications_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<media::IMediaSource> source_;
    mutable std::optional<std::shared_ptr<media::IMediaSource>> after_next_read_;
    bool dead_ = false;
    std::string read_failure_;
};

}  // namespace plat::webrtc
