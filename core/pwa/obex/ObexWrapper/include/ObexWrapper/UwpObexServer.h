#pragma once

// An OBEX service the phone connects to: an RFCOMM provider with a listener that answers
// CONNECT, PUT and DISCONNECT, and hands each PUT packet's type and body to OnRequest.
//
// The peer is checked: a CONNECT must name the Target given to Start (none when Start got
// none), and a PUT needs an accepted CONNECT on its socket and, when it names one, Connection
// Id 1. A subscriber that throws gets its request answered Internal Server Error; serving goes
// on. Each accepted socket replaces the previous one and its serving loop.
//
// Threads. Start and Stop are synchronous and may be called from any thread but a context
// whose work the platform's completions would need (they resume without a context). Stop
// waits for the serving loop unless it is called from that loop (an OnRequest handler).
// OnConnected and OnRequest are raised on the serving loop's thread, one request at a time,
// synchronously: the answer goes out after the handlers returned.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/Factory/IClassFactory.h"
#include "ObexLib/CliSrv/Server/ObexServer.h"
#include "ObexLib/CliSrv/Server/ObexServerConnection.h"
#include "ObexWrapper/UwpObexTypes.h"
#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Rfcomm.h"

namespace ObexWrapper {

class UwpObexServer final : public std::enable_shared_from_this<UwpObexServer> {
public:
    using SdpAttributes = std::map<std::uint32_t, Bytes>;
    static constexpr std::uint16_t kMaxPacketSize = 0x1400;
    static constexpr std::uint32_t kConnectionId = 1;

    // The plat::bluetooth::IRfcomm comes from `classFactory` (the process's container when
    // null).
    [[nodiscard]] static std::shared_ptr<UwpObexServer> Create(
        std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory = nullptr);
    ~UwpObexServer();
    UwpObexServer(const UwpObexServer&) = delete;
    UwpObexServer& operator=(const UwpObexServer&) = delete;

    // headerType: the Type header's bytes (empty when absent); headerBody: Body then
    // End-of-Body of one PUT packet.
    plat::Event<const Bytes&, const Bytes&> OnRequest;
    plat::Event<> OnConnected;

    // Publishes the service `FromShortId(shortUuid)` with the caller's raw SDP attributes at
    // protection level 4; an empty `obexTargetUuid` expects CONNECTs without Target. False
    // (after Stop) when any step failed.
    // Never throws.
    [[nodiscard]] bool Start(std::uint32_t shortUuid, SdpAttributes sdp,
                             std::string obexTargetUuid);
    // Stops advertising, closes the listener and the current connection; connections arriving
    // from now on are closed at once. Tolerates every partial start.
    void Stop();

    // Serves a socket the listener accepted (tests and fuzzers hand in their own); it replaces
    // the current connection, or is closed at once once Stop began.
    void AcceptConnection(std::shared_ptr<plat::net::IStreamSocket> socket);

    // The current serving loop (invalid before the first connection), for tests.
    [[nodiscard]] plat::Task<void> ServerTask() const;

    struct Passkey {};
    UwpObexServer(Passkey, std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);

private:
    struct Session;

    [[nodiscard]] plat::Task<void> StartCoreAsync(std::uint32_t shortUuid, SdpAttributes sdp,
                                                  std::string obexTargetUuid);
    [[nodiscard]] std::shared_ptr<ObexLib::Packets::ObexResponse> HandleRequest(
        Session& session, const std::shared_ptr<ObexLib::Packets::ObexRequest>& request);
    [[nodiscard]] std::shared_ptr<ObexLib::Packets::ObexResponse> HandleConnect(
        Session& session, const ObexLib::Packets::ObexRequest& request);
    [[nodiscard]] std::shared_ptr<ObexLib::Packets::ObexResponse> HandlePut(
        const Session& session, const ObexLib::Packets::ObexRequest& request);
    static void HandleServerProcessingError(const std::exception_ptr& failure);

    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;

    mutable std::mutex _mutex;  // guards every field below
    std::optional<plat::Guid> _obexTargetUuid;
    std::shared_ptr<ObexLib::CliSrv::Server::ObexServer> _obexServer;
    std::shared_ptr<ObexLib::CliSrv::Server::ObexServerConnection> _obexConnection;
    std::shared_ptr<plat::net::IStreamSocketListener> _socketListener;
    plat::EventToken _connectionToken;
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> _serviceProvider;
    plat::Task<void> _serverTask;
    bool _stopping = false;
};

}  // namespace ObexWrapper
