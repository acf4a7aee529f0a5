#pragma once

// The server end's check of the process that connected to it.

#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Ipc::Interfaces {

class IPipeServerValidator {
public:
    IPipeServerValidator() = default;
    IPipeServerValidator(const IPipeServerValidator&) = delete;
    IPipeServerValidator& operator=(const IPipeServerValidator&) = delete;
    virtual ~IPipeServerValidator() = default;

    // Throws plat::UnauthorizedAccessException naming what failed; returns for a trusted client.
    virtual void Validate(const plat::net::IByteStream& serverStream) = 0;
};

}  // namespace LinkdeckSession::Ipc::Interfaces
