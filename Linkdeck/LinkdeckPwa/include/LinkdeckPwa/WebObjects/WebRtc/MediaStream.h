#pragma once

// What script receives for a remote media track: the track, and a way to turn its live
// source into a media source a player can render.
//
// Threads: made on the peer connection's event thread, whose SyncContext it captures. A
// fetch is completed there; the source-change notice that starts it arrives on an engine
// thread.

#include <memory>

#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/media/IMediaSource.h"
#include "plat/webrtc/MediaStreamTrack.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

class MediaStream final {
public:
    // Throws plat::ArgumentNullException for a null track and
    // plat::InvalidOperationException on a thread without a current SyncContext.
    [[nodiscard]] static std::shared_ptr<MediaStream> Create(
        std::shared_ptr<plat::webrtc::MediaStreamTrack> mst);

    // Asks the track for a fresh source and completes at the track's next source change:
    // with a live, non-seekable media stream source, or with none when the track then has no
    // source. Fails with "track is already dead" when the track refuses the reset, and with
    // the error of reading or wrapping the source. Each call is independent and listens only
    // to the first change after it; without a change it never completes.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::media::IMediaSource>> FetchIMediaSource();

    [[nodiscard]] const std::shared_ptr<plat::webrtc::MediaStreamTrack>& Track() const noexcept {
        return _track;
    }

    MediaStream(std::shared_ptr<plat::webrtc::MediaStreamTrack> mst,
                std::shared_ptr<plat::SyncContext> syncContext);

private:
    const std::shared_ptr<plat::SyncContext> _syncContext;
    const std::shared_ptr<plat::webrtc::MediaStreamTrack> _track;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
