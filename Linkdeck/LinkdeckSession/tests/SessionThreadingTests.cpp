// The wait for the session's dispatchers, over real dedicated dispatcher threads.

#include <gtest/gtest.h>

#include <atomic>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckSession/Threads/SessionThreading.h"
#include "SessionTestSupport.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckSession::Threads {
namespace {

using Brindlewave::Threading::DedicatedDispatcher;
using Brindlewave::Threading::IDispatcher;
using Brindlewave::Threading::MainThreadDispatcher;
using Testing::Await;

class ScopedMain {
public:
    explicit ScopedMain(std::shared_ptr<IDispatcher> dispatcher)
        : previous_(MainThreadDispatcher::Dispatcher()) {
        MainThreadDispatcher::SetDispatcher(std::move(dispatcher));
    }
    ~ScopedMain() { MainThreadDispatcher::SetDispatcher(previous_); }
    ScopedMain(const ScopedMain&) = delete;
    ScopedMain& operator=(const ScopedMain&) = delete;

private:
    std::shared_ptr<IDispatcher> previous_;
};

// Work on a dispatcher that stays pending until Release.
class GatedWork {
public:
    explicit GatedWork(IDispatcher& dispatcher) {
        auto gate = gate_;
        auto done = done_;
        auto work = [gate, done]() -> plat::Task<void> {
            co_await gate.GetTask();
            done->store(true);
        };
        (void)dispatcher.InvokeAsync(std::move(work));
    }
    void Release() { (void)gate_.TrySetResult(); }
    [[nodiscard]] bool Done() const { return done_->load(); }

private:
    plat::TaskCompletionSource<void> gate_{plat::TaskCreationOptions::RunContinuationsAsynchronously};
    std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

class SessionThreadingTest : public ::testing::Test {
protected:
    [[nodiscard]] bool Logged(const std::string& text) const { return Testing::LinesContaining(*log_, text) > 0; }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<DedicatedDispatcher> bt_ = std::make_shared<DedicatedDispatcher>("bt");
    std::shared_ptr<DedicatedDispatcher> main_ = std::make_shared<DedicatedDispatcher>("main");
    SessionThreading threading_;
};

TEST_F(SessionThreadingTest, QueuedWorkOnBothDispatchersFinishesFirst) {
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bt(bt_);
    ScopedMain main(main_);
    GatedWork onBt(*bt_);
    GatedWork onMain(*main_);

    auto idle = threading_.WaitForIdle();
    EXPECT_FALSE(idle.IsCompleted());
    onMain.Release();
    onBt.Release();
    Await(idle);
    EXPECT_TRUE(onBt.Done());
    EXPECT_TRUE(onMain.Done());
    EXPECT_TRUE(Logged("after waiting for BluetoothThread dispatcher idle"));
    EXPECT_TRUE(Logged("after waiting for MainThread dispatcher idle"));
    Await(bt_->Quit());
    Await(main_->Quit());
}

TEST_F(SessionThreadingTest, FromTheBluetoothThreadOnlyTheMainDispatcherIsWaitedFor) {
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bt(bt_);
    ScopedMain main(main_);
    GatedWork onMain(*main_);
    plat::TaskCompletionSource<bool> finished;
    auto job = [this, finished, &onMain]() -> plat::Task<void> {
        co_await threading_.WaitForIdle();
        (void)finished.TrySetResult(onMain.Done());
    };
    (void)bt_->InvokeAsync(std::move(job));
    EXPECT_FALSE(finished.GetTask().WaitFor(std::chrono::milliseconds(0)));
    onMain.Release();
    EXPECT_TRUE(Await(finished.GetTask())) << "the main dispatcher's work ran first";
    EXPECT_TRUE(Logged("this method was called from the same thread of BluetoothThread - not "
                       "waiting to avoid deadlocks"));
    EXPECT_FALSE(Logged("before waiting for BluetoothThread dispatcher idle"));
    EXPECT_TRUE(Logged("after waiting for MainThread dispatcher idle"));
    Await(bt_->Quit());
    Await(main_->Quit());
}

TEST_F(SessionThreadingTest, MainDispatcherThatIsNotDedicatedIsNotWaitedFor) {
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bt(bt_);
    ScopedMain main(std::make_shared<Brindlewave::Threading::DirectDispatcher>());
    Await(threading_.WaitForIdle());
    EXPECT_TRUE(Logged("after waiting for BluetoothThread dispatcher idle"));
    EXPECT_TRUE(Logged("dispatcher for MainThread is: "));
    EXPECT_FALSE(Logged("before waiting for MainThread dispatcher idle"));
    Await(bt_->Quit());
}

}  // namespace
}  // namespace LinkdeckSession::Threads
