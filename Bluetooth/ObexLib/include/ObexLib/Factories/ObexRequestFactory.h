#pragma once

// Turns a received operation code into a new, empty request of the right class. Safe from
// any thread.

#include <cstdint>
#include <memory>

#include "ObexLib/Packets/ObexRequest.h"

namespace ObexLib::Factories {

class ObexRequestFactory {
public:
    ObexRequestFactory() = delete;

    // An unmapped code (SESSION 0x87, 0x04, ...) is an argument error.
    [[nodiscard]] static std::shared_ptr<Packets::ObexRequest> CreateObexRequest(
        std::uint8_t opCode);
};

}  // namespace ObexLib::Factories
