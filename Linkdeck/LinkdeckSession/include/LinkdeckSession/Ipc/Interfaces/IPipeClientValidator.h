#pragma once

// The client end's check of the process that serves the pipe it connected to.

#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Ipc::Interfaces {

class IPipeClientValidator {
public:
    IPipeClientValidator() = default;
    IPipeClientValidator(const IPipeClientValidator&) = delete;
    IPipeClientValidator& operator=(const IPipeClientValidator&) = delete;
    virtual ~IPipeClientValidator() = default;

    // Throws plat::UnauthorizedAccessException naming what failed; returns for a trusted server.
    virtual void Validate(const plat::net::IByteStream& clientStream) = 0;
};

}  // namespace LinkdeckSession::Ipc::Interfaces
