/*
 * Drives a MediaStream over an in-memory track and checks how a fetch of its media source ends:
 * with a source, with none, or with the track's error text. A fetch subscribes to the track's
 * source-changed event and resets the track, and the change this announces is what completes it.
 * The engine's worker thread and a script loop both take part, so the tests wait on the fetch or
 * call Settle before they look at handler counts and log lines.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/MediaStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "Support/Loops.h"
#include "Support/WebRtcScript.h"
#include "plat/media/MediaStreamSource.h"
#include "plat/webrtc/InMemoryEngine.h"
#include "plat/webrtc/InMemoryMediaStreamTrack.h"

namespace LinkdeckPwa::WebObjects::WebRtc {
namespace {

using plat::media::MediaStreamSource;
using Testing::Await;
using Testing::FailureOf;
using Testing::Flush;
using Testing::RunOn;

class MediaStreamTest : public ::testing::Test {
protected:
    // Source changes so far have been handled, and their posted steps have run.
    void Settle() {
        // The track was built on the worker thread's context, so its changes are handled there
        // first and may post to the script loop. Flushing in the other order could leave such a
        // step queued.
        Flush(engine_.WorkerThread());
        Flush(*script_);
    }
    std::size_t Logged(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : log_->Lines()) {
            // Matches the end of the line, so whatever precedes the "() " is ignored, while a
            // message with further text after it is not counted.
            count += line.line.ends_with("() " + text) ? 1 : 0;
        }
        return count;
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    plat::webrtc::InMemoryEngine engine_;
    std::shared_ptr<plat::webrtc::InMemoryMediaStreamTrack> track_ =
        std::make_shared<plat::webrtc::InMemoryMediaStreamTrack>(
            engine_.WorkerThread().Context(), std::make_shared<MediaStreamSource>());
    // Created on the script loop because Create throws without a current sync context. The
    // initializer uses script_ and track_, and track_ uses engine_, so these must stay declared
    // above it.
    std::shared_ptr<MediaStream> stream_ =
        RunOn(*script_, [this] { return MediaStream::Create(track_); });
};

TEST_F(MediaStreamTest, EachFetchGetsItsOwnLiveNonSeekableStreamSource) {
    const auto first = Await(stream_->FetchIMediaSource());
    const auto second = Await(stream_->FetchIMediaSource());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (const auto& fetched : {first, second}) {
        const auto source = std::dynamic_pointer_cast<MediaStreamSource>(fetched);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->IsLive());
        EXPECT_FALSE(source->CanSeek());
    }
    EXPECT_EQ(stream_->Track(), track_);
    EXPECT_EQ(Logged("Added subscription to OnMediaSourceChanged"), 2U);
    EXPECT_EQ(Logged("Removed subscription to OnMediaSourceChanged"), 2U);
    EXPECT_EQ(Logged("Returning MediaStreamSource"), 2U);

    // A later change reaches neither finished call.
    track_->SetSource(std::make_shared<MediaStreamSource>());
    Settle();
    EXPECT_EQ(track_->OnMediaSourceChanged.HandlerCount(), 0U);
    EXPECT_EQ(Logged("Returning MediaStreamSource"), 2U);
    EXPECT_EQ(Logged("Warning: MediaStreamTrack source was already fetched"), 0U);
}

TEST_F(MediaStreamTest, ADeadTrackFailsAndKeepsListening) {
    track_->MarkDead();
    const auto fetch = stream_->FetchIMediaSource();
    EXPECT_EQ(FailureOf(fetch), "track is already dead");
    // A failed fetch leaves its handler in place, unlike a successful one. The next change finds
    // the fetch already finished, logs the warning and removes the handler, which is why the count
    // falls from 1 to 0 below.
    EXPECT_EQ(track_->OnMediaSourceChanged.HandlerCount(), 1U);

    track_->SetSource(std::make_shared<MediaStreamSource>());
    Settle();
    const auto lines = log_->Lines();
    const auto warned = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.line.ends_with("Warning: MediaStreamTrack source was already fetched");
    });
    ASSERT_NE(warned, lines.end());
    EXPECT_EQ(warned->level, Brindlewave::UiCommon::level_enum::warn);
    EXPECT_EQ(track_->OnMediaSourceChanged.HandlerCount(), 0U);
}

TEST_F(MediaStreamTest, ATrackWithoutASourceCompletesWithNone) {
    track_->SetSource(nullptr);
    // Lets the change from clearing the source pass before the fetch subscribes; otherwise that
    // change could complete the fetch early and the check for a pending one would fail.
    Settle();
    const auto fetch = stream_->FetchIMediaSource();
    Settle();
    EXPECT_FALSE(fetch.IsCompleted()) << "a reset without a source changes nothing";
    // Setting null over null is still announced as a change, and that ends the waiting fetch with
    // a null source, not with an error.
    track_->SetSource(nullptr);
    EXPECT_EQ(Await(fetch), nullptr);
}

TEST_F(MediaStreamTest, AFailedSourceReadFailsTheFetch) {
    // Failing before the fetch: the fetch's own reset already announces a change, whose read
    // could otherwise run before the failure is set.
    track_->FailSourceReads("decoder lost");
    const auto fetch = stream_->FetchIMediaSource();
    EXPECT_EQ(FailureOf(fetch), "decoder lost");
}

TEST(MediaStreamObject, NeedsATrackAndASyncContext) {
    plat::webrtc::InMemoryEngine engine;
    auto track = std::make_shared<plat::webrtc::InMemoryMediaStreamTrack>(
        engine.WorkerThread().Context(), nullptr);
    EXPECT_THROW((void)MediaStream::Create(track), plat::InvalidOperationException);
    auto script = plat::EventLoop::Start("script");
    EXPECT_THROW(RunOn(*script, [] { return MediaStream::Create(nullptr); }),
                 plat::ArgumentNullException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::WebRtc
