#pragma once

// Something a media player can render. Nothing renders on Linux: a source is the token a
// player would take, and its identity is all anyone looks at.

namespace plat::media {

class IMediaSource {
public:
    IMediaSource() = default;
    IMediaSource(const IMediaSource&) = delete;
    IMediaSource& operator=(const IMediaSource&) = delete;
    virtual ~IMediaSource() = default;
};

}  // namespace plat::media
