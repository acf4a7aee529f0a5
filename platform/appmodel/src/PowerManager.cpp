/*
 * Reports the energy saver status through a replaceable manager. The in-memory manager stores a
 * status under its mutex and raises the change event on its own thread, so handlers run there and
 * not in the setter's caller.
 */
#include "plat/appmodel/PowerManager.h"

#include <plat/AtomicSharedPtr.h>

namespace plat::appmodel {
namespace {
AtomicSharedPtr<IPowerManager>& Slot() {
    static AtomicSharedPtr<IPowerManager> slot(std::make_shared<LinuxPowerManager>());
    return slot;
}
}  // namespace

InMemoryPowerManager::InMemoryPowerManager() : thread_(EventLoop::Start("PowerManager")) {}

InMemoryPowerManager::~InMemoryPowerManager() {
    // Raises still queued run before the event goes.
    (void)thread_->ShutdownGracefully().Wait();
}

EnergySaverStatus InMemoryPowerManager::Status() {
    std::lock_guard lock(mutex_);
    // Counts calls to Status, so StatusReads can tell how often it was asked.
    ++reads_;
    return status_;
}

void InMemoryPowerManager::SetEnergySaverStatus(EnergySaverStatus status) {
    {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    // Posted after the new status is stored, so a handler that reads it does not see the old one.
    // Setting an equal status raises the event too.
    thread_->Post([this] { changed_.Raise(); });
}

std::size_t InMemoryPowerManager::StatusReads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::shared_ptr<IPowerManager> PowerManager::Current() { return Slot().load(); }

std::shared_ptr<IPowerManager> PowerManager::SetCurrent(std::shared_ptr<IPowerManager> manager) {
    if (!manager) {
        manager = std::make_shared<LinuxPowerManager>();
    }
    return Slot().exchange(std::move(manager));
}

}  // namespace plat::appmodel
