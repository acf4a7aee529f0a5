#include "TrackDelivery.h"

#include <exception>
#include <string>

#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

using Brindlewave::UiCommon::Logger;
using plat::webrtc::MediaStreamTrack;

TrackDelivery::TrackDelivery(const std::shared_ptr<MediaStreamTrack>& track, Deliver deliver)
    : _track(track), _deliver(std::move(deliver)) {}

void TrackDelivery::Start(const std::shared_ptr<MediaStreamTrack>& track, Deliver deliver) {
    auto delivery = std::make_shared<TrackDelivery>(track, std::move(deliver));
    if (delivery->Settle(ReadSource(*track), track)) {
        return;
    }
    const auto token = track->OnMediaSourceChanged.Add([delivery] { delivery->OnSourceChanged(); });
    delivery->StoreToken(*track, token);
    // A source that appeared between the first read and the subscription announced itself
    // before anyone listened: look once more now that a later change cannot be missed.
    (void)delivery->Settle(ReadSource(*track), track);
}

TrackDelivery::Read TrackDelivery::ReadSource(const MediaStreamTrack& track) {
    try {
        return track.Source() ? Read::Present : Read::Absent;
    } catch (const std::exception& e) {
        Logger::Log(std::string("video source failed being fetched: ") + e.what());
    } catch (...) {
        Logger::Log("video source failed being fetched: unknown error");
    }
    return Read::Failed;
}

bool TrackDelivery::Settle(Read read, const std::shared_ptr<MediaStreamTrack>& track) {
    if (read == Read::Absent) {
        return false;
    }
    if (_done.exchange(true)) {
        return true;
    }
    Unsubscribe(*track);
    if (read == Read::Present) {
        _deliver(track);
    }
    return true;
}

void TrackDelivery::OnSourceChanged() {
    if (_done.load()) {
        return;
    }
    if (auto track = _track.lock()) {
        (void)Settle(ReadSource(*track), track);
    }
}

void TrackDelivery::StoreToken(MediaStreamTrack& track, plat::EventToken token) {
    std::lock_guard lock(_mutex);
    if (_unsubscribePending) {
        track.OnMediaSourceChanged.Remove(token);
    } else {
        _token = token;
    }
}

void TrackDelivery::Unsubscribe(MediaStreamTrack& track) {
    std::lock_guard lock(_mutex);
    if (_token) {
        track.OnMediaSourceChanged.Remove(*_token);
        _token.reset();
    } else {
        _unsubscribePending = true;
    }
}

}  // namespace LinkdeckPwa::WebObjects::WebRtc
