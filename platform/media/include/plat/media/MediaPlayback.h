#pragma once

// Playback items and lists. Nothing plays on Linux: a list holds its items, and a test control
// reports an item's failure the way the player would, from a thread of the platform.

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/Event.h"
#include "plat/media/MediaSource.h"

namespace plat::media {

enum class MediaPlaybackItemErrorCode : int {
    None = 0,
    Aborted = 1,
    NetworkError = 2,
    DecodeError = 3,
    SourceNotSupportedError = 4,
    EncryptionError = 5,
};

struct MediaPlaybackItemError {
    MediaPlaybackItemErrorCode ErrorCode = MediaPlaybackItemErrorCode::None;
    std::exception_ptr ExtendedError;  // null when the player names no underlying error
};

class MediaPlaybackItem {
public:
    explicit MediaPlaybackItem(std::shared_ptr<MediaSource> source);
    [[nodiscard]] const std::shared_ptr<MediaSource>& Source() const noexcept { return source_; }

private:
    std::shared_ptr<MediaSource> source_;
};

struct MediaPlaybackItemFailedEventArgs {
    std::shared_ptr<MediaPlaybackItem> Item;
    MediaPlaybackItemError Error;
};

// What a player takes. Safe from any thread.
class MediaPlaybackList : public std::enable_shared_from_this<MediaPlaybackList> {
public:
    void AddItem(std::shared_ptr<MediaPlaybackItem> item);
    [[nodiscard]] std::vector<std::shared_ptr<MediaPlaybackItem>> Items() const;

    // Raised on a thread of the platform (the pool), never inside the call that caused it.
    Event<std::shared_ptr<MediaPlaybackList>, MediaPlaybackItemFailedEventArgs> ItemFailed;

    // Test control: reports `error` for `item` as the player would.
    void RaiseItemFailed(std::shared_ptr<MediaPlaybackItem> item, MediaPlaybackItemError error);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<MediaPlaybackItem>> items_;
};

}  // namespace plat::media
