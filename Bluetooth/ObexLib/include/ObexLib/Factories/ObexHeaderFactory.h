#pragma once

// Maps a header identifier to the class that decodes it. An unregistered identifier gets its
// encoding's generic class, so an unknown header is carried, never rejected. Safe from any
// thread (the table is built once, at first use).

#include <cstdint>
#include <memory>

#include "ObexLib/Headers/Base/ObexHeader.h"

namespace ObexLib::Factories {

class ObexHeaderFactory {
public:
    ObexHeaderFactory() = delete;

    // Builds a header object for an identifier (the class's identifier constructor).
    using HeaderConstructor =
        std::shared_ptr<Headers::Base::ObexHeader> (*)(Headers::Base::ObexHeaderId);

    [[nodiscard]] static std::shared_ptr<Headers::Base::ObexHeader> CreateObexHeader(
        std::uint8_t hid);
    [[nodiscard]] static HeaderConstructor GetHeaderType(std::uint8_t hid);
};

}  // namespace ObexLib::Factories
