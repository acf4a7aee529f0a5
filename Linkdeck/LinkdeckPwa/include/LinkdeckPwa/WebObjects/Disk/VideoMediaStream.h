#pragma once

// A playback list of a local video as the page holds it, with the list's item failures
// reported to the page. Lives on the thread that made it (which must have a SyncContext):
// failures arrive on a platform thread and are raised on that context. The list's handler
// holds this object weakly, so it never needs to unsubscribe.

#include <memory>
#include <string>

#include "Common/CommonComponent/ISubscribable.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/media/MediaPlayback.h"

namespace LinkdeckPwa::WebObjects::Disk {

class VideoMediaStream : public CommonComponent::Subscribable,
                         public std::enable_shared_from_this<VideoMediaStream> {
public:
    // Throws InvalidOperationException on a thread without a current SyncContext.
    [[nodiscard]] static std::shared_ptr<VideoMediaStream> CreateVideoMediaStream(
        std::shared_ptr<plat::media::MediaPlaybackList> playlist);

    plat::EventToken add_ItemFailed(std::function<void(std::string)> handler) {
        return ItemFailed.Add(std::move(handler));
    }
    void remove_ItemFailed(plat::EventToken token) { ItemFailed.Remove(token); }
    [[nodiscard]] std::shared_ptr<plat::media::MediaPlaybackList> GetPlaylist() const { return playlist_; }

    // The extended error's text ("" without one).
    plat::Event<std::string> ItemFailed;

    VideoMediaStream(std::shared_ptr<plat::media::MediaPlaybackList> playlist,
                     std::shared_ptr<plat::SyncContext> syncContext)
        : playlist_(std::move(playlist)), syncContext_(std::move(syncContext)) {}

private:
    void OnItemFailed(const plat::media::MediaPlaybackItemError& error);

    const std::shared_ptr<plat::media::MediaPlaybackList> playlist_;
    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
