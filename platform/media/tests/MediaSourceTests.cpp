#include "plat/media/MediaSource.h"

#include <gtest/gtest.h>

#include "plat/Exception.h"

namespace plat::media {
namespace {

class OtherSource final : public IMediaSource {};

TEST(MediaSource, GivesBackTheStreamSourceItWasMadeFrom) {
    auto stream = std::make_shared<MediaStreamSource>();
    const auto source = MediaSource::CreateFromIMediaSource(stream);
    EXPECT_EQ(source->MediaStreamSource(), stream);
}

TEST(MediaSource, MadeFromAnotherKindHasNoStreamSource) {
    const auto source = MediaSource::CreateFromIMediaSource(std::make_shared<OtherSource>());
    EXPECT_EQ(source->MediaStreamSource(), nullptr);
}

TEST(MediaSource, RefusesANullSource) {
    EXPECT_THROW((void)MediaSource::CreateFromIMediaSource(nullptr), ArgumentNullException);
}

TEST(MediaStreamSource, FlagsStartAsAPlayerExpectsAndKeepWhatIsSet) {
    MediaStreamSource stream;
    EXPECT_FALSE(stream.IsLive());
    EXPECT_TRUE(stream.CanSeek());
    stream.IsLive(true);
    stream.CanSeek(false);
    EXPECT_TRUE(stream.IsLive());
    EXPECT_FALSE(stream.CanSeek());
}

}  // namespace
}  // namespace plat::media
