#pragma once

// The companion pipe an OS notifier listens on. The background worker hands the same pipe
// again on every reconnection of the companion, so the slot keeps at most one subscription:
// setting the pipe it already holds changes nothing, a different pipe replaces the old
// subscription, and no pipe removes it. Safe from any thread; the handler is never called
// under the slot's lock.

#include <memory>
#include <mutex>
#include <optional>

#include <plat/jsengine/ClassRegistry.h>

#include "Common/Ipc/IIpcDuplexPipe.h"

namespace LinkdeckPwa::WebObjects::OS {

class PipeSlot {
public:
    using Pipe = std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe>;
    using Handler = std::function<void(const plat::ValueSet&, const Brindlewave::Ipc::Respond&)>;

    PipeSlot() = default;
    PipeSlot(const PipeSlot&) = delete;
    PipeSlot& operator=(const PipeSlot&) = delete;
    ~PipeSlot();

    // The pipe a script "object" carries: null is none; a native that is no duplex pipe
    // throws plat::InvalidCastException.
    [[nodiscard]] static Pipe FromObject(const plat::jsengine::NativeObject& object);

    // Keeps `pipe` (null: none) and, when `handler` is set, subscribes it to the pipe's
    // messages (see the header comment for repeats).
    void Set(Pipe pipe, Handler handler);
    [[nodiscard]] Pipe Get() const;

private:
    void Unsubscribe();

    mutable std::mutex mutex_;
    Pipe pipe_;
    std::optional<plat::EventToken> token_;
};

}  // namespace LinkdeckPwa::WebObjects::OS
