#pragma once

// A remote media track, and the receiver and transceiver that bring it.

#include <memory>
#include <utility>

#include "plat/Event.h"
#include "plat/media/IMediaSource.h"

namespace plat::webrtc {

class MediaStreamTrack {
public:
    MediaStreamTrack() = default;
    MediaStreamTrack(const MediaStreamTrack&) = delete;
    MediaStreamTrack& operator=(const MediaStreamTrack&) = delete;
    virtual ~MediaStreamTrack() = default;

    // The track's media source at this moment; null while it has none (no media yet). May
    // throw a plat::Exception when the source cannot be read.
    [[nodiscard]] virtual std::shared_ptr<media::IMediaSource> Source() const = 0;

    // Asks for a fresh source; its arrival is announced by OnMediaSourceChanged. False when
    // the track has ended and will never have one.
    [[nodiscard]] virtual bool ResetSource() = 0;

    // The source changed (read the new one with Source()). Raised on an engine thread.
    Event<> OnMediaSourceChanged;
};

class RtpReceiver final {
public:
    explicit RtpReceiver(std::shared_ptr<MediaStreamTrack> track) : track_(std::move(track)) {}
    // May be null.
    [[nodiscard]] const std::shared_ptr<MediaStreamTrack>& Track() const noexcept { return track_; }

private:
    const std::shared_ptr<MediaStreamTrack> track_;
};

class RtpTransceiver final {
public:
    explicit RtpTransceiver(std::shared_ptr<RtpReceiver> receiver)
        : receiver_(std::move(receiver)) {}
    // May be null.
    [[nodiscard]] const std::shared_ptr<RtpReceiver>& Receiver() const noexcept {
        return receiver_;
    }

private:
    const std::shared_ptr<RtpReceiver> receiver_;
};

}  // namespace plat::webrtc
