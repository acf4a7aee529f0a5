/*
 * Checks the script-side data channel object against one end of an in-memory channel pair. Tests
 * act on the engine ends (open, send, drain, close), Settle carries the resulting notifications
 * through the signaling thread to the script loop, and the handlers added in the fixture record
 * them as short strings for comparison. Much of it concerns the low-buffer event, which depends on
 * the threshold, on a Send through the object and on how far the engine has drained.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Support/Loops.h"
#include "Support/TestData.h"
#include "plat/webrtc/InMemoryEngine.h"

namespace LinkdeckPwa::WebObjects::WebRtc {
namespace {

using plat::webrtc::DataBuffer;
using plat::webrtc::InMemoryDataChannel;
using Testing::Bytes;
using Testing::Flush;
using Testing::RunOn;
using Testing::ThreadOf;

// A channel object made on a script loop, with every event it raises recorded (and the
// thread it came on).
class DataChannelObjectTest : public ::testing::Test {
protected:
    DataChannelObjectTest() {
        std::tie(local_, remote_) = engine_.CreateChannelPair("rpc", "proto");
        channel_ = RunOn(*script_, [this] { return RTCDataChannelWA::Create(local_); });
        channel_->add_OnOpen([this] { Record("open"); });
        channel_->add_OnClose([this] { Record("close"); });
        channel_->add_OnError([this](const std::string& text) { Record("error:" + text); });
        channel_->add_OnMessage([this](const Bytes& bytes) {
            Record("message:" + std::string(bytes.begin(), bytes.end()));
        });
        channel_->add_OnBufferedAmountLow([this] { Record("low"); });
    }
    ~DataChannelObjectTest() override {
        // The handlers capture this and write to mutex_, events_ and threads_, which are declared
        // after channel_ and so would be destroyed before it. Dropping the channel here, on its
        // own loop, lets it go while they still exist.
        RunOn(*script_, [this] { channel_.reset(); });
    }

    // Waits until the engine's notifications so far have been handled on the script loop.
    void Settle() {
        // Signaling thread first: its notifications are what post to the script loop.
        Flush(engine_.SignalingThread());
        Flush(*script_);
    }
    void OpenAndSettle() {
        local_->Open();
        Settle();
        // Drops the "open" entry so that a test's expected list starts empty; threads_ keeps its
        // entry.
        events_.clear();
    }

    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        threads_.push_back(std::this_thread::get_id());
    }

    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    plat::webrtc::InMemoryEngine engine_;
    std::shared_ptr<InMemoryDataChannel> local_;
    std::shared_ptr<InMemoryDataChannel> remote_;
    std::shared_ptr<RTCDataChannelWA> channel_;
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

TEST(DataChannelObject, NeedsACurrentSyncContextAndAChannel) {
    plat::webrtc::InMemoryEngine engine;
    auto [local, remote] = engine.CreateChannelPair("rpc", "");
    // No loop runs on the test thread, so the missing sync context is reported even though the
    // channel is valid.
    EXPECT_THROW((void)RTCDataChannelWA::Create(local), plat::InvalidOperationException);
    auto loop = plat::EventLoop::Start("script");
    EXPECT_THROW(RunOn(*loop, [] { (void)RTCDataChannelWA::Create(nullptr); }),
                 plat::ArgumentNullException);
}

TEST_F(DataChannelObjectTest, ForwardsThePropertiesAndKeepsTheBinaryTypeAsSet) {
    EXPECT_EQ(channel_->Label(), "rpc");
    EXPECT_EQ(channel_->Protocol(), "proto");
    EXPECT_EQ(channel_->BinaryType(), "");
    channel_->BinaryType("arraybuffer");
    EXPECT_EQ(channel_->BinaryType(), "arraybuffer");
    EXPECT_EQ(channel_->BufferedAmountLowThreshold(), 0U);
    EXPECT_TRUE(channel_->IsInvocable());
}

TEST_F(DataChannelObjectTest, RaisesEveryEventOnTheConstructingLoop) {
    local_->Open();
    Settle();
    ASSERT_TRUE(remote_->Send(DataBuffer{{'h', 'i'}, false}));  // a text message
    remote_->DrainAll();
    // Three bytes go out and drain to 0, which is below 10, so one "low" follows. With the
    // threshold left at 0 there would be none.
    channel_->BufferedAmountLowThreshold(10);
    channel_->Send(Bytes{1, 2, 3});
    local_->DrainAll();
    Settle();
    local_->Close("gone");
    Settle();
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"open", "message:hi", "low", "error:gone", "close"}));
    const auto script_thread = ThreadOf(*script_);
    for (const auto& thread : threads_) {
        EXPECT_EQ(thread, script_thread);
    }
}

TEST_F(DataChannelObjectTest, ClosingWithoutAnErrorTextRaisesOnlyOnClose) {
    OpenAndSettle();
    local_->Close();
    Settle();
    EXPECT_EQ(Events(), std::vector<std::string>{"close"});
    // Send swallows the refusal of a closed channel; a caller who needs to know uses TrySend,
    // which returns false.
    EXPECT_NO_THROW(channel_->Send(Bytes{1})) << "the engine's refusal is not reported";
    EXPECT_FALSE(channel_->TrySend(Bytes{1}));
}

// Queues [1,000][500,000][99,000] ahead of one Send of 1,000 bytes, so drains leave the
// channel at 600,000, then 100,000, then 0.
TEST_F(DataChannelObjectTest, FiresTheLowEventOnceBelowTheThresholdAfterASend) {
    OpenAndSettle();
    for (std::size_t size : {1'000, 500'000, 99'000}) {
        // Sent on the engine channel directly, which fills the buffer without going through the
        // object's own Send. Bytes(size) makes a buffer of that length, whereas Bytes{1} holds a
        // single byte of value 1.
        ASSERT_TRUE(local_->Send(DataBuffer{Bytes(size), true}));
    }
    channel_->BufferedAmountLowThreshold(512'000);
    channel_->Send(Bytes(1'000));

    // 601,000 bytes are queued at this point; the 600,000 left are still above the threshold of
    // 512,000, so nothing fires.
    local_->Drain(1'000);
    Settle();
    EXPECT_EQ(local_->BufferedAmount(), 600'000U);
    EXPECT_TRUE(Events().empty());

    // Going from 600,000 to 100,000 crosses the threshold and uses up the one event that the Send
    // allowed. The later drain to 0 is silent, until the Send of 10 bytes allows another.
    local_->Drain(500'000);
    Settle();
    EXPECT_EQ(local_->BufferedAmount(), 100'000U);
    EXPECT_EQ(Events(), std::vector<std::string>{"low"});

    local_->DrainAll();
    Settle();
    EXPECT_EQ(Events(), std::vector<std::string>{"low"}) << "at most once per Send";

    channel_->Send(Bytes(10));
    local_->DrainAll();
    Settle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"low", "low"}));
}

TEST_F(DataChannelObjectTest, NeverFiresAtThresholdZeroOrAtAnAmountEqualToIt) {
    OpenAndSettle();
    // The amount drains to 0, and an unsigned amount cannot be below a threshold of 0.
    channel_->Send(Bytes(100));
    local_->DrainAll();
    Settle();
    EXPECT_TRUE(Events().empty()) << "threshold 0";

    ASSERT_TRUE(local_->Send(DataBuffer{Bytes(100), true}));
    ASSERT_TRUE(local_->Send(DataBuffer{Bytes(50), true}));
    channel_->BufferedAmountLowThreshold(50);
    // The event needs a preceding Send; an empty one leaves the amount at 150, so draining 100
    // leaves exactly 50.
    channel_->Send(Bytes(0));
    local_->Drain(100);
    Settle();
    EXPECT_EQ(local_->BufferedAmount(), 50U);
    EXPECT_TRUE(Events().empty()) << "equal to the threshold is not below it";
}

TEST_F(DataChannelObjectTest, DropsEventsWhileNotInvocable) {
    channel_->SetIsInvocable(false);
    local_->Open();
    Settle();
    EXPECT_TRUE(Events().empty());
    channel_->SetIsInvocable(true);
    Settle();
    EXPECT_TRUE(Events().empty()) << "dropped, not delayed";
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::WebRtc
