// A phone's bytes as the OBEX server's connection delivers them, request after request, into
// the server's dispatch: CONNECT and its Target check, PUT with its peer checks and handlers,
// and everything else, until the stream ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "FuzzSupport.h"
#include "ObexWrapper/UwpObexServer.h"
#include "plat/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    // The server's read time-outs run on a clock that never moves: no timer thread per input.
    static plat::ScopedDefaultClock clock(std::make_shared<plat::ManualClock>());
    auto server = ObexWrapper::UwpObexServer::Create(nullptr);
    server->OnRequest.Add([](const ObexWrapper::Bytes& type, const ObexWrapper::Bytes& body) {
        if (!type.empty() && type.front() == 'x' && body.size() > 3) {
            throw std::runtime_error("a subscriber that fails");
        }
    });
    server->AcceptConnection(std::make_shared<Fuzz::BytesSocket>(plat::net::Bytes(data, data + size)));
    Fuzz::Finished(server->ServerTask());
    return 0;
}
