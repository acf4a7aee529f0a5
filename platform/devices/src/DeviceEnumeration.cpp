#include "plat/devices/DeviceEnumeration.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/ThreadPool.h"
#include "plat/devices/InMemoryDeviceStore.h"

namespace plat::devices {
namespace {

[[nodiscard]] std::shared_ptr<IDeviceEnumeration> FreshStore() {
    return InMemoryDeviceStore::Create(ThreadPool::Default());
}

// Never destroyed: components may still ask for the enumeration while statics go away.
[[nodiscard]] AtomicSharedPtr<IDeviceEnumeration>& Slot() {
    static auto& slot = *new AtomicSharedPtr<IDeviceEnumeration>(FreshStore());
    return slot;
}

}  // namespace

std::shared_ptr<IDeviceEnumeration> Enumeration() { return Slot().load(); }

std::shared_ptr<IDeviceEnumeration> SetEnumeration(std::shared_ptr<IDeviceEnumeration> enumeration) {
    return Slot().exchange(enumeration != nullptr ? std::move(enumeration) : FreshStore());
}

}  // namespace plat::devices
