/*
 * Drives an InitArgsProvider whose list grows through AddArg and is emptied by a load, either
 * directly with LoadArgs or through the task of LoadArgsAsync. The provider is built on a UI loop,
 * which is also where an asynchronous load raises ArgsLoaded, after its task has its result. Since
 * the event comes later than the result, tests await the task and then flush the loop before they
 * read what a handler wrote. A recording logger shows the steps a load went through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using Arguments = InitArgsProvider::Arguments;

std::shared_ptr<InitArgument> Arg(std::int32_t type, double expiry = 0) {
    auto arg = std::make_shared<InitArgument>();
    arg->SetType(type);
    arg->SetExpiry(expiry);
    return arg;
}

// The wait is bounded so that a load that gets lost fails the test after 30 seconds instead of
// hanging the run.
Arguments Await(const plat::Task<Arguments>& task) {
    if (!task.WaitFor(std::chrono::seconds(30))) {
        throw plat::TimeoutException("the load did not complete");
    }
    return task.Get();
}

class InitArgsProviderTest : public ::testing::Test {
protected:
    InitArgsProviderTest() {
        // Built on the loop because the asynchronous load needs the context found there; the last
        // test shows the failure without one.
        provider_ = Testing::RunOn(*ui_, [] { return std::make_shared<InitArgsProvider>(); });
    }
    // Work still queued on the loop may use the provider or the log, so it is run out before the
    // members are destroyed.
    ~InitArgsProviderTest() override { Testing::Flush(*ui_); }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<InitArgsProvider> provider_;
};

TEST_F(InitArgsProviderTest, NothingAddedLoadsAnEmptyList) {
    EXPECT_TRUE(provider_->IsWaitingForLoad());
    EXPECT_TRUE(provider_->LoadArgs().empty());
    EXPECT_FALSE(provider_->IsWaitingForLoad());
    EXPECT_THAT(log_->Texts(), ::testing::Contains("LoadArgs() argsCount=0"));
}

TEST_F(InitArgsProviderTest, AsyncLoadTakesTheListOnTheUiThreadThenRaisesArgsLoadedOnce) {
    const std::thread::id uiThread = Testing::ThreadOf(*ui_);
    provider_->AddArg(Arg(static_cast<std::int32_t>(InitArgType::ToastActivation), 5));
    provider_->AddArg(Arg(static_cast<std::int32_t>(InitArgType::PushNotifReceived)));

    plat::Task<Arguments> load;
    std::vector<std::thread::id> raisedOn;
    std::atomic<bool> resultReadyWhenRaised{false};
    provider_->add_ArgsLoaded([&] {
        raisedOn.push_back(std::this_thread::get_id());
        resultReadyWhenRaised = load.IsCompleted();
    });
    // The UI loop is held until the pool thread has its operation, so the handler reads it.
    plat::TaskCompletionSource<bool> gate;
    ui_->Post([gate] { static_cast<void>(gate.GetTask().WaitFor(std::chrono::seconds(30))); });
    std::thread pool([&] { load = provider_->LoadArgsAsync(); });
    // Joining before the gate opens orders the write of load ahead of the handler's read of it on
    // the UI loop.
    pool.join();
    gate.SetResult(true);

    const Arguments args = Await(load);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0]->Type(), 0);
    EXPECT_EQ(args[0]->Expiry(), 5);
    EXPECT_EQ(args[1]->Type(), 1);
    // The awaited result can arrive before the handler has run, so raisedOn is not read until the
    // loop has been flushed.
    Testing::Flush(*ui_);
    EXPECT_EQ(raisedOn, std::vector<std::thread::id>{uiThread});
    EXPECT_TRUE(resultReadyWhenRaised);
    EXPECT_THAT(log_->Texts(), ::testing::IsSupersetOf(
                                  {"AddArg() type=0, expiry=5", "LoadArgsAsync() Switching thread",
                                   "LoadArgsAsync() Work thread", "LoadArgs() argsCount=2"}));

    EXPECT_TRUE(Await(provider_->LoadArgsAsync()).empty());
    // The second load raises as well, after its result: let that finish while the handler's
    // state still lives.
    Testing::Flush(*ui_);
}

TEST_F(InitArgsProviderTest, ArgsLoadedIsSilencedWhileNotInvocable) {
    int raised = 0;
    provider_->add_ArgsLoaded([&] { ++raised; });
    provider_->SetIsInvocable(false);
    static_cast<void>(Await(provider_->LoadArgsAsync()));
    // Gives an event raised by mistake the time to arrive; without the flush the zero could just
    // mean too early.
    Testing::Flush(*ui_);
    EXPECT_EQ(raised, 0);
}

TEST_F(InitArgsProviderTest, OnLoadStartedWaitsAgainAndKeepsTheList) {
    static_cast<void>(provider_->LoadArgs());
    // Adding after a load does not bring the waiting state back. That takes OnLoadStarted, which
    // leaves the one queued argument for the next load.
    provider_->AddArg(Arg(7));
    EXPECT_FALSE(provider_->IsWaitingForLoad());
    provider_->OnLoadStarted();
    EXPECT_TRUE(provider_->IsWaitingForLoad());
    EXPECT_EQ(provider_->LoadArgs().size(), 1u);
}

TEST_F(InitArgsProviderTest, AddingWhileLoadingLosesNoArgument) {
    constexpr int kProducers = 4;
    constexpr int kEach = 200;
    std::atomic<bool> stop{false};
    std::atomic<int> collected{0};
    std::thread loader([&] {
        while (!stop) {
            collected += static_cast<int>(Await(provider_->LoadArgsAsync()).size());
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                provider_->AddArg(Arg(p));
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    // Set after the producers are joined, so loads overlap with the adding throughout. The loader
    // still counts the load it is in before it leaves.
    stop = true;
    loader.join();
    // Picks up what was added after the loader's last load. The sum must be 4 * 200 = 800: less
    // means an argument was lost, more that one was handed out twice.
    collected += static_cast<int>(provider_->LoadArgs().size());
    EXPECT_EQ(collected, kProducers * kEach);
}

TEST(InitArgsProviderWithoutContextTest, AsyncLoadIsAnInvalidOperation) {
    const auto provider = std::make_shared<InitArgsProvider>();
    // The call itself must throw on this thread without a loop; the returned task is not looked
    // at.
    EXPECT_THROW(static_cast<void>(provider->LoadArgsAsync()), plat::InvalidOperationException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
