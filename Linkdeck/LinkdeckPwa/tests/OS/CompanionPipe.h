/*
 * Builds the two ends of an in-memory IPC pipe so that a test can play the companion against code
 * that holds the app's end. A test passes AppEnd to the object under test, then sends with
 * FromCompanion or listens on Companion, and uses RawApp to inspect or fail what the app sends.
 * Message builds the value sets that travel over the pipe, and AwaitTask turns their tasks into
 * blocking calls with a deadline.
 */
#pragma once

// The app's and the desktop companion's ends of one two-phase pipe, in memory. Messages from
// the companion reach the app's handlers on the pair's delivery thread.

#include <chrono>
#include <memory>
#include <stdexcept>

#include <plat/jsengine/ClassRegistry.h>

#include "Common/Ipc/AsyncIpcPipe.h"
#include "MemoryDuplexPipe.h"

namespace LinkdeckPwa::Testing {

// Blocks the calling thread for up to 20 seconds, so it must not be called on a thread the task
// needs in order to finish.
template <typename T>
T AwaitTask(const plat::Task<T>& task) {
    if (!task.WaitFor(std::chrono::seconds(20))) {
        throw std::runtime_error("the task did not finish");
    }
    if constexpr (std::is_void_v<T>) {
        task.Get();
    } else {
        return task.Get();
    }
}

class CompanionPipe {
public:
    CompanionPipe() {
        std::tie(rawApp_, rawCompanion_) = Brindlewave::Testing::MemoryDuplexPipe::CreatePair();
        app_ = Make(rawApp_);
        companion_ = Make(rawCompanion_);
    }

    [[nodiscard]] plat::jsengine::NativeObject AppEnd() const {
        // Wrapped under the interface type, not as AsyncIpcPipe. Repeated calls wrap the same app_
        // object.
        return plat::jsengine::NativeObject::Of<Brindlewave::Ipc::IIpcDuplexPipe>(app_);
    }
    [[nodiscard]] const std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe>& Companion() const { return companion_; }
    [[nodiscard]] const std::shared_ptr<Brindlewave::Testing::MemoryDuplexPipe>& RawApp() const { return rawApp_; }

    // Sends `message` from the companion and returns once the app's handlers have run.
    void FromCompanion(plat::ValueSet message) const {
        // The order matters: there is nothing to flush until the send is done, and the companion's
        // end comes last, after the app's handlers have had their turn.
        AwaitTask(companion_->SendMessage(std::move(message)));
        AwaitTask(rawApp_->Flush());
        AwaitTask(rawCompanion_->Flush());
    }

private:
    static std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe> Make(
        std::shared_ptr<Brindlewave::Testing::MemoryDuplexPipe> raw) {
        // The ends share the raw pair and nothing else; each has a coder and a pending-task store
        // of its own.
        return std::make_shared<Brindlewave::Ipc::AsyncIpcPipe>(
            std::move(raw), Brindlewave::Ipc::AsyncIpcMessageCoder{},
            std::make_shared<Brindlewave::Tasks::PendingTasksStore>(1));
    }

    std::shared_ptr<Brindlewave::Testing::MemoryDuplexPipe> rawApp_;
    std::shared_ptr<Brindlewave::Testing::MemoryDuplexPipe> rawCompanion_;
    std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe> app_;
    std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe> companion_;
};

inline plat::ValueSet Message(std::initializer_list<std::pair<const char*, plat::Value>> entries) {
    plat::ValueSet set;
    for (const auto& [key, value] : entries) {
        set.Insert(key, value);
    }
    return set;
}

}  // namespace LinkdeckPwa::Testing
