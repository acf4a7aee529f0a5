#pragma once

// A simulated Bluetooth platform with one phone whose phonebook-access server serves a
// phonebook: what tests of the PC's phonebook session stand on.

#include <memory>

#include "ObexLib/Testing/PhonePbapService.h"
#include "ObexLib/Testing/SimObexPhone.h"

namespace ObexLib::Testing {

struct SimPbapPhone : SimObexPhone {
    SimPbapPhone(std::uint64_t address, PhonePbapStore store)
        : SimObexPhone(address), pbap(PhonePbapService::Create(phone, std::move(store))) {}
    ~SimPbapPhone() { pbap->Stop(); }

    std::shared_ptr<PhonePbapService> pbap;
};

}  // namespace ObexLib::Testing
