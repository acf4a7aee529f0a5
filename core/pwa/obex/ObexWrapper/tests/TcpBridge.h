#pragma once

// A simulated phone's RFCOMM link joined to a loopback TCP port, so that a real OBEX engine
// listening there answers what the PC sends over the simulated radio.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "plat/Task.h"
#include "plat/net/AsioSockets.h"
#include "plat/net/StreamSocket.h"

namespace ObexWrapper::Testing {

// Copies one direction of a bridged link until it ends or fails, then closes both sides so
// the other direction ends too.
inline plat::Task<void> Pump(std::shared_ptr<plat::net::IStreamSocket> from,
                             std::shared_ptr<plat::net::IStreamSocket> to) {
    const auto input = from->InputStream();
    const auto output = to->OutputStream();
    try {
        for (;;) {
            auto bytes = co_await input->ReadAsync(64 * 1024, plat::net::InputStreamOptions::Partial)
                             .ConfigureAwait(false);
            if (bytes.empty()) break;
            const auto written = co_await output->WriteAsync(std::move(bytes)).ConfigureAwait(false);
            (void)written;
        }
    } catch (const std::exception&) {
        // Either side closing ends the bridge.
    }
    from->Close();
    to->Close();
}

// Joins the phone's end of an RFCOMM link to a loopback TCP port.
inline plat::Task<void> BridgeToTcp(std::shared_ptr<plat::net::IStreamSocket> phoneEnd,
                                    std::uint16_t port) {
    auto tcp = plat::net::CreateTcpStreamSocket();
    try {
        co_await tcp->ConnectAsync("127.0.0.1", std::to_string(port)).ConfigureAwait(false);
    } catch (const std::exception&) {
        phoneEnd->Close();
        co_return;
    }
    plat::Detach(Pump(phoneEnd, tcp));
    plat::Detach(Pump(tcp, phoneEnd));
}

}  // namespace ObexWrapper::Testing
