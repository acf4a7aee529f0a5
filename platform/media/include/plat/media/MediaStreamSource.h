#pragma once

// A source whose samples an application supplies as they come (a live camera, a remote
// video track), with the two flags a player reads before it starts. Safe from any thread.

#include <atomic>

#include "plat/media/IMediaSource.h"

namespace plat::media {

class MediaStreamSource final : public IMediaSource {
public:
    MediaStreamSource() = default;

    // A live source has no end and no fixed duration. Initially false.
    [[nodiscard]] bool IsLive() const noexcept { return isLive_.load(); }
    void IsLive(bool value) noexcept { isLive_.store(value); }
    // Whether the player may seek in it. Initially true.
    [[nodiscard]] bool CanSeek() const noexcept { return canSeek_.load(); }
    void CanSeek(bool value) noexcept { canSeek_.store(value); }

private:
    std::atomic<bool> isLive_{false};
    std::atomic<bool> canSeek_{true};
};

}  // namespace plat::media
