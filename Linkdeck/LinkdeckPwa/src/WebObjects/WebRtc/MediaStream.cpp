#include "LinkdeckPwa/WebObjects/WebRtc/MediaStream.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/media/MediaSource.h"

namespace LinkdeckPwa::WebObjects::WebRtc {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::media::IMediaSource;
using plat::webrtc::MediaStreamTrack;

// One FetchIMediaSource call: its result and its subscription to the track. The track's
// event holds it; it holds the track only weakly, so a track that never changes its source
// does not keep itself alive through it.
struct SourceFetch {
    SourceFetch(const std::shared_ptr<MediaStreamTrack>& track,
                std::shared_ptr<plat::SyncContext> context)
        : track(track), context(std::move(context)) {}

    // The token may arrive after the first notice has already asked to unsubscribe.
    void StoreToken(MediaStreamTrack& on, plat::EventToken value) {
        std::lock_guard lock(mutex);
        if (unsubscribePending) {
            on.OnMediaSourceChanged.Remove(value);
        } else {
            token = value;
        }
    }
    void Unsubscribe(MediaStreamTrack& on) {
        std::lock_guard lock(mutex);
        if (token) {
            on.OnMediaSourceChanged.Remove(*token);
            token.reset();
        } else {
            unsubscribePending = true;
        }
    }

    const plat::TaskCompletionSource<std::shared_ptr<IMediaSource>> result;
    const std::weak_ptr<MediaStreamTrack> track;
    const std::shared_ptr<plat::SyncContext> context;
    std::atomic<bool> notified{false};
    std::mutex mutex;
    std::optional<plat::EventToken> token;
    bool unsubscribePending = false;
};

// On the SyncContext's thread.
void CompleteFetch(SourceFetch& fetch, const MediaStreamTrack& track) {
    try {
        const auto source = track.Source();
        if (!source) {
            fetch.result.TrySetResult(nullptr);
            return;
        }
        if (fetch.result.GetTask().IsCompleted()) {
            Logger::Log(level_enum::warn, "Warning: MediaStreamTrack source was already fetched");
            return;
        }
        const auto mediaSource = plat::media::MediaSource::CreateFromIMediaSource(source);
        auto streamSource = mediaSource->MediaStreamSource();
        if (!streamSource) {
            throw plat::InvalidCastException("The track's source is not a media stream source.");
        }
        streamSource->IsLive(true);
        streamSource->CanSeek(false);
        Logger::Log("Returning MediaStreamSource");
        fetch.result.TrySetResult(std::shared_ptr<IMediaSource>(std::move(streamSource)));
    } catch (...) {
        fetch.result.TrySetException(std::current_exception());
    }
}

// On an engine thread; only the first notice counts.
void OnSourceChanged(const std::shared_ptr<SourceFetch>& fetch) {
    if (fetch->notified.exchange(true)) {
        return;
    }
    auto track = fetch->track.lock();
    if (!track) {
        return;
    }
    fetch->Unsubscribe(*track);
    Logger::Log("Removed subscription to OnMediaSourceChanged");
    // A plain post: CompleteFetch hands its own failures to the result.
    if (!fetch->context->TryPost([fetch, track] { CompleteFetch(*fetch, *track); })) {
        fetch->result.TrySetException(plat::ObjectDisposedException(
            "The media stream's thread has shut down before the source could be fetched."));
    }
}

}  // namespace

std::shared_ptr<MediaStream> MediaStream::Create(std::shared_ptr<MediaStreamTrack> mst) {
    if (!mst) {
        throw plat::ArgumentNullException("The media stream track must not be null.", "mst",
                                          nullptr);
    }
    auto syncContext = plat::SyncContext::Current();
    if (!syncContext) {
        throw plat::InvalidOperationException(
            "A media stream needs a current synchronization context to complete its fetches on.");
    }
    return std::make_shared<MediaStream>(std::move(mst), std::move(syncContext));
}

MediaStream::MediaStream(std::shared_ptr<MediaStreamTrack> mst,
                         std::shared_ptr<plat::SyncContext> syncContext)
    : _syncContext(std::move(syncContext)), _track(std::move(mst)) {}

plat::Task<std::shared_ptr<IMediaSource>> MediaStream::FetchIMediaSource() {
    auto fetch = std::make_shared<SourceFetch>(_track, _syncContext);
    const auto token = _track->OnMediaSourceChanged.Add([fetch] { OnSourceChanged(fetch); });
    fetch->StoreToken(*_track, token);
    Logger::Log("Added subscription to OnMediaSourceChanged");
    if (!_track->ResetSource()) {
        // The subscription stays: a later change finds the result already failed.
        fetch->result.TrySetException(plat::Exception("track is already dead"));
    }
    return fetch->result.GetTask();
}

}  // namespace LinkdeckPwa::WebObjects::WebRtc
