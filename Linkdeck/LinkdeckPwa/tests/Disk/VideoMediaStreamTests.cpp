// Item failures of a video's playback list reach the page on the stream's own thread.

#include <gtest/gtest.h>

#include <fstream>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/VideoMediaStream.h"
#include "Support/Loops.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

using plat::media::MediaPlaybackItemErrorCode;

struct Raised {
    std::string error;
    std::thread::id thread;
};

class VideoMediaStreamTest : public ::testing::Test {
protected:
    VideoMediaStreamTest() : scope_(temp_.Path() / "data") {
        const auto folder = plat::storage::ApplicationDataFolders::LocalFolder();
        std::ofstream(temp_.Path() / "data" / "LocalState" / "clip.mp4") << "not a video";
        const auto source = plat::media::MediaSource::CreateFromStorageFile(folder->GetFileAsync("clip.mp4").Get());
        item_ = std::make_shared<plat::media::MediaPlaybackItem>(source);
        playlist_->AddItem(item_);
        stream_ = Testing::RunOn(*loop_, [this] {
            auto stream = VideoMediaStream::CreateVideoMediaStream(playlist_);
            (void)stream->add_ItemFailed([this](std::string error) {
                raised_.TrySetResult({std::move(error), std::this_thread::get_id()});
            });
            return stream;
        });
    }

    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    // Declared before the loop, so the failures outlive its thread: the last release of an
    // exception then follows every read of it.
    std::exception_ptr decodeError_ = std::make_exception_ptr(plat::IOException("cannot decode"));
    std::exception_ptr mutedError_ = std::make_exception_ptr(plat::IOException("muted"));
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::media::MediaPlaybackList> playlist_ = std::make_shared<plat::media::MediaPlaybackList>();
    std::shared_ptr<plat::media::MediaPlaybackItem> item_;
    std::shared_ptr<VideoMediaStream> stream_;
    plat::TaskCompletionSource<Raised> raised_;
};

TEST_F(VideoMediaStreamTest, AFailureIsRaisedOnTheStreamsThreadWithTheErrorText) {
    EXPECT_EQ(stream_->GetPlaylist(), playlist_);
    EXPECT_EQ(item_->Source()->StorageFile()->Name(), "clip.mp4");
    playlist_->RaiseItemFailed(item_, {MediaPlaybackItemErrorCode::DecodeError, decodeError_});
    auto raised = raised_.GetTask();
    ASSERT_TRUE(raised.WaitFor(std::chrono::seconds(20)));
    EXPECT_NE(raised.Get().error.find("cannot decode"), std::string::npos) << raised.Get().error;
    EXPECT_EQ(raised.Get().thread, Testing::ThreadOf(*loop_));
}

TEST_F(VideoMediaStreamTest, NothingIsRaisedWhileNotInvocableAndNoErrorGivesEmptyText) {
    stream_->SetIsInvocable(false);
    // Added after the stream's own handler, so it runs once the stream has posted its work.
    plat::TaskCompletionSource<bool> platformRaised;
    const auto token = playlist_->ItemFailed.Add(
        [platformRaised](const auto&, const auto&) { platformRaised.TrySetResult(true); });
    playlist_->RaiseItemFailed(item_, {MediaPlaybackItemErrorCode::DecodeError, mutedError_});
    ASSERT_TRUE(platformRaised.GetTask().WaitFor(std::chrono::seconds(20)));
    playlist_->ItemFailed.Remove(token);
    Testing::Flush(*loop_);
    EXPECT_FALSE(raised_.GetTask().IsCompleted());
    stream_->SetIsInvocable(true);
    playlist_->RaiseItemFailed(item_, {MediaPlaybackItemErrorCode::Aborted, nullptr});
    auto raised = raised_.GetTask();
    ASSERT_TRUE(raised.WaitFor(std::chrono::seconds(20)));
    EXPECT_EQ(raised.Get().error, "");
}

TEST(VideoMediaStreamConstructionTest, RefusedWithoutAContextAndFreedWithoutUnsubscribing) {
    const auto playlist = std::make_shared<plat::media::MediaPlaybackList>();
    EXPECT_THROW((void)VideoMediaStream::CreateVideoMediaStream(playlist), plat::InvalidOperationException);
    auto loop = plat::EventLoop::Start("ui");
    const auto weak = Testing::RunOn(*loop, [&] {
        return std::weak_ptr<VideoMediaStream>(VideoMediaStream::CreateVideoMediaStream(playlist));
    });
    EXPECT_TRUE(weak.expired());  // the list's handler does not keep it alive
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
