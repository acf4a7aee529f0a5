/*
 * Checks that CoreDispatcher queues handlers, reports their outcome through tasks and leaves no
 * task pending when the loop closes. Two tests drive a ManualLoop by hand to control when handlers
 * run, and the third uses a real EventLoop thread.
 */
#include "plat/ui/CoreDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"

namespace plat::ui {
namespace {

using namespace std::chrono_literals;

TEST(CoreDispatcherTest, RunsHandlersLaterInOrderAndCompletesAfterEach) {
    const auto loop = ManualLoop::Create();
    CoreDispatcher dispatcher(loop);
    std::vector<int> ran;

    const auto first =
        dispatcher.RunAsync(CoreDispatcherPriority::Normal, [&] { ran.push_back(1); });
    const auto second = dispatcher.RunAsync(CoreDispatcherPriority::Normal, [&] {
        EXPECT_TRUE(dispatcher.HasThreadAccess());
        throw std::runtime_error("handler");
    });
    // Nothing may run inside RunAsync itself; both handlers wait for RunUntilIdle, although this
    // same thread will run them.
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(dispatcher.HasThreadAccess());

    loop->RunUntilIdle();

    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    // The second handler's exception surfaces only here, from its task, and not out of
    // RunUntilIdle.
    EXPECT_THROW(second.Get(), std::runtime_error);
}

TEST(CoreDispatcherTest, ARefusedOrDroppedHandlerNeverHangsItsTask) {
    const auto loop = ManualLoop::Create();
    CoreDispatcher dispatcher(loop);
    const auto dropped = dispatcher.RunAsync(CoreDispatcherPriority::Normal, [] {});

    // Closing drops the queued handler, which cancels its task. A handler sent afterwards is
    // refused, and its task carries the exception.
    loop->Close();

    EXPECT_TRUE(dropped.IsCanceled());
    EXPECT_THROW(dispatcher.RunAsync(CoreDispatcherPriority::Normal, [] {}).Get(),
                 ObjectDisposedException);
    EXPECT_THROW(CoreDispatcher(nullptr), ArgumentNullException);
}

TEST(CoreDispatcherThreads, RunsOnTheLoopsThread) {
    auto loop = EventLoop::Start("CoreDispatcherT");
    CoreDispatcher dispatcher(loop->Context());
    std::thread::id ranOn;

    const auto done = dispatcher.RunAsync(CoreDispatcherPriority::Normal,
                                          [&] { ranOn = std::this_thread::get_id(); });

    ASSERT_TRUE(done.WaitFor(20s));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // A default id would mean that the handler never stored its thread.
    EXPECT_NE(ranOn, std::thread::id{});
}

}  // namespace
}  // namespace plat::ui
