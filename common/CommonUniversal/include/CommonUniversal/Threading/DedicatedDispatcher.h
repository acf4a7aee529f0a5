#pragma once

// A dispatcher with a thread of its own: a kernel EventLoop whose thread bears the
// dispatcher's name. Items run one at a time in posting order; an item is one run of a
// handler, so asynchronous items interleave at their awaits (their continuations come back to
// this thread). Whole-job exclusion is an AsyncLock's job, not this dispatcher's.
//
// Two modes, fixed at construction:
// - not serializing (the default): InvokeAsync completes at once, before the work runs; a
//   failure of the work goes to the process's unhandled-exception hook, never to the caller
//   and never back into the loop;
// - serializing: InvokeAsync completes when the work has finished, with its failure.
// A post from the dispatcher's own thread queues behind the running item; nothing runs inline.
//
// After QuitSafely or Quit the queue refuses new work: in serializing mode the caller's
// completion fails with plat::ObjectDisposedException; without serialization it completes
// anyway. Queued items that never run (Quit, destruction) are treated the same way, and their
// finish signals complete, so neither WaitForIdle nor a serializing caller hangs on them.
//
// WaitForIdle and QuitSafely wait for the items posted before them; called on the dispatcher's
// own thread they would wait for the item that runs them, so call them from other threads.
// Destroying the dispatcher before it was quit shuts it down at once (queued items dropped as
// above); on its own thread it never joins itself.
//
// Log lines go under "Threading.DedicatedDispatcher". Safe from any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Common/Threading/IDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/Task.h"

namespace Brindlewave::Threading {

class DedicatedDispatcher final : public IDispatcher {
public:
    explicit DedicatedDispatcher(std::string name,
                                 bool serializeInvokationsAndErrorPropagation = false);
    ~DedicatedDispatcher() override;

    [[nodiscard]] bool HasThreadAccess() const override;
    [[nodiscard]] const std::string& Name() const noexcept;
    // The dedicated thread's number (plat::CurrentThreadNumber), 0 until it ran its first item.
    [[nodiscard]] std::int32_t ThreadUniqueId() const noexcept;

    // Completes when every item posted before the call has finished (suspended async items
    // included); later posts are not waited for.
    plat::Task<void> WaitForIdle();
    // WaitForIdle, then shuts the queue down after what is queued; completes when the thread
    // has ended. No time limit.
    plat::Task<void> QuitSafely();
    // Shuts the queue down at once, dropping what has not started; completes when the thread
    // has ended.
    plat::Task<void> Quit();

protected:
    plat::Task<void> DoInvoke(Action work) override;
    plat::Task<void> DoInvokeTask(AsyncAction work) override;

private:
    struct State;
    class Item;

    // Runs one item on the dedicated thread; its awaits resume there.
    static plat::FireAndForget RunItem(std::shared_ptr<Item> item, AsyncAction work);

    std::shared_ptr<State> _state;
    // Shared with a quit in progress, so the dispatcher may be destroyed meanwhile.
    std::shared_ptr<plat::EventLoop> _dispatcher;
};

}  // namespace Brindlewave::Threading
