#pragma once

// A simulated Bluetooth platform with one phone whose message-access server serves a store:
// what tests of the PC's message-access session stand on.

#include <memory>

#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimObexPhone.h"

namespace ObexLib::Testing {

struct SimMapPhone : SimObexPhone {
    SimMapPhone(std::uint64_t address, PhoneMapStore store)
        : SimObexPhone(address), map(PhoneMapService::Create(phone, std::move(store))) {}
    ~SimMapPhone() { map->Stop(); }

    std::shared_ptr<PhoneMapService> map;
};

}  // namespace ObexLib::Testing
