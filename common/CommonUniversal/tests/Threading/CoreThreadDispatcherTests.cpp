/*
 * Checks that work handed to the dispatcher runs on the UI loop and that its outcome reaches the
 * returned task. A manual loop runs nothing until RunUntilIdle, so the state before and after can
 * be compared; the last test uses a real thread.
 */
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "plat/EventLoop.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Threading {
namespace {

using namespace std::chrono_literals;

TEST(CoreThreadDispatcherTest, SyncWorkCompletesAfterItRanWithItsFailure) {
    const auto loop = plat::ManualLoop::Create();
    CoreThreadDispatcher dispatcher(std::make_shared<plat::ui::CoreDispatcher>(loop));
    bool access = false;

    // Access is read inside the work, because it holds only while the loop is running it;
    // afterwards it is false again.
    const auto ok = dispatcher.InvokeAsync([&] { access = dispatcher.HasThreadAccess(); });
    const auto failing = dispatcher.InvokeAsync([] { throw std::runtime_error("work"); });
    EXPECT_FALSE(ok.IsCompleted());
    loop->RunUntilIdle();

    EXPECT_TRUE(ok.IsCompletedSuccessfully());
    EXPECT_TRUE(access);
    EXPECT_FALSE(dispatcher.HasThreadAccess());
    EXPECT_THROW(failing.Get(), std::runtime_error);

    loop->Close();
    // Work offered to a closed loop fails instead of staying pending.
    EXPECT_THROW(dispatcher.InvokeAsync([] {}).Get(), plat::ObjectDisposedException);
}

TEST(CoreThreadDispatcherTest, AsyncWorkCompletesAtItsFirstSuspensionAndFailsLaterToTheHook) {
    const auto loop = plat::ManualLoop::Create();
    CoreThreadDispatcher dispatcher(std::make_shared<plat::ui::CoreDispatcher>(loop));
    plat::TaskCompletionSource<void> gate;
    int hooked = 0;
    plat::ScopedUnhandledExceptionHook hook([&](std::exception_ptr) { ++hooked; });
    bool resumed = false;

    // The returned task covers the work up to its first co_await. It has already succeeded when
    // the later exception is thrown, so that one goes to the hook.
    const auto started = dispatcher.InvokeAsync([&]() -> plat::Task<void> {
        co_await gate.GetTask();
        resumed = true;
        throw std::runtime_error("late");
    });
    loop->RunUntilIdle();
    EXPECT_TRUE(started.IsCompletedSuccessfully());
    EXPECT_FALSE(resumed);

    gate.SetResult();  // the continuation goes back to the UI loop
    loop->RunUntilIdle();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(hooked, 1);
}

TEST(CoreThreadDispatcherThreads, RunsWorkOnTheUiLoopsThread) {
    auto ui = plat::EventLoop::Start("UiThread");
    CoreThreadDispatcher dispatcher(std::make_shared<plat::ui::CoreDispatcher>(ui->Context()));
    std::thread::id ranOn;

    const auto done = dispatcher.InvokeAsync([&] { ranOn = std::this_thread::get_id(); });

    // The wait also makes reading ranOn sound, as another thread writes it before the task
    // completes.
    ASSERT_TRUE(done.WaitFor(20s));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_THROW(CoreThreadDispatcher(nullptr), plat::ArgumentNullException);
}

}  // namespace
}  // namespace Brindlewave::Threading
