#pragma once

#include <memory>

#include "plat/Exception.h"
#include "plat/bluetooth/Rfcomm.h"

namespace ObexWrapper::Testing {

// The PC's RFCOMM hands out one end of an in-memory link; the test speaks for the phone at the
// other end, byte by byte.
class MemoryRfcomm final : public plat::bluetooth::IRfcomm {
public:
    explicit MemoryRfcomm(std::shared_ptr<plat::net::IStreamSocket> socket) : socket_(std::move(socket)) {}
    plat::Task<std::shared_ptr<plat::bluetooth::IRfcommServiceProvider>> CreateServiceProviderAsync(
        plat::bluetooth::RfcommServiceId) override {
        throw plat::NotSupportedException("no providers");
    }
    std::shared_ptr<plat::net::IStreamSocketListener> CreateListener() override { return nullptr; }
    std::shared_ptr<plat::net::IStreamSocket> CreateSocket() override { return socket_; }

private:
    std::shared_ptr<plat::net::IStreamSocket> socket_;
};

}  // namespace ObexWrapper::Testing
