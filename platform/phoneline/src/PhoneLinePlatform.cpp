#include "plat/phoneline/PhoneLinePlatform.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"

namespace plat::phoneline {
namespace {

AtomicSharedPtr<IPhoneLinePlatform>& Slot() {
    static AtomicSharedPtr<IPhoneLinePlatform> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IPhoneLinePlatform> Platform() {
    return Slot().load();
}

std::shared_ptr<IPhoneLinePlatform> SetPlatform(std::shared_ptr<IPhoneLinePlatform> platform) {
    return Slot().exchange(std::move(platform));
}

}  // namespace plat::phoneline
