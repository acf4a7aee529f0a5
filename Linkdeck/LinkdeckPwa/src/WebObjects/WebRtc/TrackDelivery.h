#pragma once

// Hands on one remote track once it has a media source: at once when it already has one,
// otherwise at the first source change that finds one. Source changes may arrive on several
// engine threads at once; the track is handed on exactly once, and the subscription ends
// then. A failed source read is logged and drops the track.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "plat/Event.h"
#include "plat/webrtc/MediaStreamTrack.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

class TrackDelivery final : public std::enable_shared_from_this<TrackDelivery> {
public:
    using Deliver = std::function<void(const std::shared_ptr<plat::webrtc::MediaStreamTrack>&)>;

    // Runs on the calling (engine) thread until the track is delivered or subscribed to.
    static void Start(const std::shared_ptr<plat::webrtc::MediaStreamTrack>& track,
                      Deliver deliver);

    TrackDelivery(const std::shared_ptr<plat::webrtc::MediaStreamTrack>& track, Deliver deliver);

private:
    enum class Read { Present, Absent, Failed };

    [[nodiscard]] static Read ReadSource(const plat::webrtc::MediaStreamTrack& track);
    // Acts on what a read found; false while the source is still absent.
    bool Settle(Read read, const std::shared_ptr<plat::webrtc::MediaStreamTrack>& track);
    void OnSourceChanged();
    void StoreToken(plat::webrtc::MediaStreamTrack& track, plat::EventToken token);
    void Unsubscribe(plat::webrtc::MediaStreamTrack& track);

    // Weak: the track's event holds this object.
    const std::weak_ptr<plat::webrtc::MediaStreamTrack> _track;
    const Deliver _deliver;
    std::atomic<bool> _done{false};
    std::mutex _mutex;
    std::optional<plat::EventToken> _token;
    bool _unsubscribePending = false;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
