/*
 * Checks the in-memory engine's threads and its paired data channels. The fixture makes one pair
 * on a manual clock and puts a Recorder on each end; a test then acts on one end and reads what
 * both ends were told. State and buffered amounts are read directly, while notices arrive on an
 * engine thread and have to be waited for. OpenAndSettle puts the Open notice at index 0 on both
 * ends, so tests that use it find their own notices from index 1 on.
 */
#include "plat/webrtc/InMemoryEngine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "plat/TaskCompletionSource.h"

namespace plat::webrtc {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

struct Change {
    std::uint64_t sent;
};
struct StateSeen {
    DataState state;
};
struct MessageSeen {
    DataBuffer buffer;
};
using Notice = std::variant<Change, StateSeen, MessageSeen>;

// Records what a channel tells its observer, with the thread it came on.
class Recorder {
public:
    Recorder(const std::shared_ptr<InMemoryDataChannel>& channel)
        : observer_(std::make_shared<DataChannelObserver>()) {
        // The observer's handler holds the channel weakly, as a strong capture would let the
        // observer keep its own channel alive. The notice carries no state, so the handler records
        // the state found when it runs.
        std::weak_ptr<InMemoryDataChannel> weak = channel;
        observer_->BufferedAmountChange.Add([this](std::uint64_t sent) { Record(Change{sent}); });
        observer_->StateChange.Add([this, weak] { Record(StateSeen{weak.lock()->State()}); });
        observer_->Message.Add([this](const DataBuffer& buffer) { Record(MessageSeen{buffer}); });
        channel->RegisterObserver(observer_);
    }

    // Waits until `count` notices have arrived and returns them.
    std::vector<Notice> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // A timeout fails the test but still returns the shorter list, and a late wait may return
        // more than `count`. Check the size or use at() before reading an index.
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return notices_.size() >= count; }));
        return notices_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    void Record(Notice notice) {
        // Both lists grow under one lock, so threads_[i] is the thread that brought notices_[i].
        std::lock_guard lock(mutex_);
        notices_.push_back(std::move(notice));
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }

    std::shared_ptr<DataChannelObserver> observer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Notice> notices_;
    std::vector<std::thread::id> threads_;
};

std::thread::id ThreadOf(EventLoop& loop) {
    TaskCompletionSource<std::thread::id> id;
    loop.Post([id] { id.SetResult(std::this_thread::get_id()); });
    return id.GetTask().Get();
}

DataBuffer Bytes(std::size_t size, std::uint8_t fill = 0x5A, bool binary = true) {
    return DataBuffer{std::vector<std::uint8_t>(size, fill), binary};
}

class InMemoryChannelTest : public ::testing::Test {
protected:
    InMemoryChannelTest() : engine_(clock_) {
        std::tie(a_, b_) = engine_.CreateChannelPair("rpc", "proto");
        at_a_ = std::make_unique<Recorder>(a_);
        at_b_ = std::make_unique<Recorder>(b_);
    }

    // Opens the pair and waits until both ends have seen it, so later notices come after.
    void OpenAndSettle() {
        a_->Open();
        ASSERT_EQ(at_a_->WaitFor(1).size(), 1U);
        ASSERT_EQ(at_b_->WaitFor(1).size(), 1U);
    }

    // Members are built in declaration order, and engine_ takes clock_ in its constructor, so the
    // clock has to stay above the engine.
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    // Declared before the engine, so they outlive the threads that call them.
    std::unique_ptr<Recorder> at_a_;
    std::unique_ptr<Recorder> at_b_;
    InMemoryEngine engine_;
    std::shared_ptr<InMemoryDataChannel> a_;
    std::shared_ptr<InMemoryDataChannel> b_;
};

TEST(InMemoryEngine, NamesItsThreadsWithTheOsCopyCutTo15Bytes) {
    InMemoryEngine engine;
    struct Row {
        EventLoop& loop;
        const char* name;
        const char* os_name;
    };
    const Row rows[] = {{engine.NetworkThread(), "pc_network_thread", "pc_network_thre"},
                        {engine.WorkerThread(), "pc_worker_thread", "pc_worker_threa"},
                        {engine.SignalingThread(), "pc_signaling_thread", "pc_signaling_th"}};
    // Linux keeps 15 characters and a terminator, so the 17 characters of pc_network_thread end at
    // pc_network_thre. The name is read inside a posted task because pthread_self names the
    // calling thread.
    for (const auto& row : rows) {
        EXPECT_EQ(row.loop.Name(), row.name);
        TaskCompletionSource<std::string> os_name;
        row.loop.Post([os_name] {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            os_name.SetResult(buffer);
        });
        EXPECT_EQ(os_name.GetTask().Get(), row.os_name);
    }
}

TEST_F(InMemoryChannelTest, StartsConnectingAndOpensBothEndsWithANoticeOnTheSignalingThread) {
    EXPECT_EQ(a_->Label(), "rpc");
    EXPECT_EQ(b_->Protocol(), "proto");
    EXPECT_EQ(a_->State(), DataState::Connecting);
    EXPECT_FALSE(a_->Send(Bytes(3))) << "a connecting channel takes nothing";
    EXPECT_EQ(a_->BufferedAmount(), 0U);

    a_->Open();
    // Opening one end has changed the state of both before Open returns, so these reads need no
    // wait; only the notices do.
    EXPECT_EQ(a_->State(), DataState::Open);
    EXPECT_EQ(b_->State(), DataState::Open);
    for (auto* recorder : {at_a_.get(), at_b_.get()}) {
        const auto notices = recorder->WaitFor(1);
        ASSERT_EQ(notices.size(), 1U);
        EXPECT_EQ(std::get<StateSeen>(notices[0]).state, DataState::Open);
        EXPECT_EQ(recorder->Threads()[0], ThreadOf(engine_.SignalingThread()));
    }
}

TEST_F(InMemoryChannelTest, DrainMovesWholeMessagesThatFitAndNotifiesBothEnds) {
    OpenAndSettle();
    // The queue holds 100, 200 and 50 bytes. Of a budget of 320 the first two take 300, and the 20
    // left over cannot carry the third, so Drain returns 300 and 50 stay queued.
    ASSERT_TRUE(a_->Send(Bytes(100, 1)));
    ASSERT_TRUE(a_->Send(Bytes(200, 2, false)));
    ASSERT_TRUE(a_->Send(Bytes(50, 3)));
    EXPECT_EQ(a_->BufferedAmount(), 350U);

    // 320 bytes fit the first two; the third would fit, but messages leave in order.
    EXPECT_EQ(a_->Drain(320), 300U);
    EXPECT_EQ(a_->BufferedAmount(), 50U);
    const auto to_b = at_b_->WaitFor(3);
    ASSERT_EQ(to_b.size(), 3U);
    EXPECT_EQ(std::get<MessageSeen>(to_b[1]).buffer.data, std::vector<std::uint8_t>(100, 1));
    EXPECT_TRUE(std::get<MessageSeen>(to_b[1]).buffer.binary);
    EXPECT_FALSE(std::get<MessageSeen>(to_b[2]).buffer.binary);
    const auto to_a = at_a_->WaitFor(2);
    ASSERT_EQ(to_a.size(), 2U);
    // One drain raises one change notice with the sum, 300, and not one for each message.
    EXPECT_EQ(std::get<Change>(to_a[1]).sent, 300U);

    EXPECT_EQ(a_->Drain(49), 0U) << "a message never leaves in pieces";
    EXPECT_EQ(a_->DrainAll(), 50U);
    EXPECT_EQ(at_b_->WaitFor(4).size(), 4U);
    // The peak stays at 350 after the queue has emptied.
    EXPECT_EQ(a_->PeakBufferedAmount(), 350U);
}

TEST_F(InMemoryChannelTest, RefusesTheRequestedSendsAfterTheGivenNumberOfAcceptedOnes) {
    a_->Open();
    // The first argument is how many sends to refuse, the second how many to accept before that:
    // three pass, two fail, then sending works again. Five accepted messages of 10 bytes leave 50
    // buffered.
    a_->RefuseSends(2, 3);
    std::vector<bool> accepted;
    for (int i = 0; i < 7; ++i) {
        accepted.push_back(a_->Send(Bytes(10)));
    }
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, true, false, false, true, true}));
    EXPECT_EQ(a_->BufferedAmount(), 50U);
}

TEST_F(InMemoryChannelTest, CloseClosesBothEndsWithTheTextAndDropsTheQueue) {
    OpenAndSettle();
    ASSERT_TRUE(a_->Send(Bytes(10)));
    // The end without queued data closes, which shows that the text and the dropped queue reach
    // the other end too.
    b_->Close("transport failed");
    for (const auto& end : {a_, b_}) {
        EXPECT_EQ(end->State(), DataState::Closed);
        EXPECT_EQ(end->Error(), "transport failed");
    }
    EXPECT_EQ(a_->BufferedAmount(), 0U);
    EXPECT_FALSE(a_->Send(Bytes(10)));
    EXPECT_EQ(std::get<StateSeen>(at_b_->WaitFor(2).at(1)).state, DataState::Closed);
}

TEST_F(InMemoryChannelTest, DrainRateMovesBytesOnEachTickOfTheEngineClock) {
    OpenAndSettle();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(a_->Send(Bytes(1000)));
    }
    // Four messages of 1,000 bytes need two ticks at 2,000 bytes each.
    a_->SetDrainRate(200'000);  // 2,000 bytes per 10 ms tick
    clock_->Advance(InMemoryDataChannel::kDrainTick);
    // Waiting for the change notice first makes sure the tick's drain has happened before the
    // buffered amount is read.
    EXPECT_EQ(std::get<Change>(at_a_->WaitFor(2).at(1)).sent, 2000U);
    EXPECT_EQ(a_->BufferedAmount(), 2000U);
    clock_->Advance(InMemoryDataChannel::kDrainTick);
    EXPECT_EQ(std::get<Change>(at_a_->WaitFor(3).at(2)).sent, 2000U);
    EXPECT_EQ(a_->BufferedAmount(), 0U);

    a_->SetDrainRate(0);
    ASSERT_TRUE(a_->Send(Bytes(10)));
    clock_->Advance(10 * InMemoryDataChannel::kDrainTick);
    EXPECT_EQ(a_->BufferedAmount(), 10U) << "rate 0 leaves draining to the test";
}

}  // namespace
}  // namespace plat::webrtc
