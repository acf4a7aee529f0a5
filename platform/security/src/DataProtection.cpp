/*
 * Holds the process-wide data protection behind a mutex, making the key-file one on first request
 * unless another was installed.
 */
#include "plat/security/DataProtection.h"

#include <mutex>

#include "plat/security/KeyFileDataProtection.h"

namespace plat::security {
namespace {

struct DefaultSlot {
    std::mutex mutex;
    std::shared_ptr<IDataProtection> installed;
};

// Never destroyed: data may still be protected while the process winds down.
DefaultSlot& TheSlot() {
    static auto& slot = *new DefaultSlot();
    return slot;
}

}  // namespace

std::shared_ptr<IDataProtection> DefaultDataProtection() {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    // Creating it under the lock gives concurrent first callers the same object.
    if (!slot.installed) {
        slot.installed = KeyFileDataProtection::ForCurrentUser();
    }
    return slot.installed;
}

// Returns the previous one, null if there was none. Installing null makes the next
// DefaultDataProtection call create a new key-file one.
std::shared_ptr<IDataProtection> SetDefaultDataProtection(std::shared_ptr<IDataProtection> value) {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.installed, std::move(value));
}

}  // namespace plat::security
