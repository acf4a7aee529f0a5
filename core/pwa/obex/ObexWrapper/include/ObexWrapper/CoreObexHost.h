#pragma once

// The core's OBEX host roles over this library's client and server: every session the core
// asks for is a UwpObexClient or UwpObexServer of its own, and replies reach the core through
// its completion functions from the session's threads (the adapter never blocks).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Common/Factory/IClassFactory.h"
#include "ObexWrapper/UwpObexClient.h"
#include "ObexWrapper/UwpObexServer.h"
#include "corepwa/host.h"
#include "plat/Clock.h"

namespace ObexWrapper {

class CoreObexClientSession final : public plat::corepwa::host::IObexClientSession {
public:
    explicit CoreObexClientSession(std::shared_ptr<UwpObexClient> client);
    ~CoreObexClientSession() override;

    void Connect(std::string serviceClassUuid, std::string targetUuid,
                 plat::corepwa::host::Reply done) override;
    void Request(std::string name, plat::corepwa::host::ObexRequest request, std::uint32_t timeoutMs,
                 plat::corepwa::host::Reply done) override;
    void SetPath(std::optional<std::string> path, bool up, plat::corepwa::host::Reply done) override;
    void Disconnect(bool post) override;
    [[nodiscard]] bool IsConnected() const override;
    void OnDisconnected(std::function<void()> handler) override;

    // The handler the client's event reaches; shared with the event's registration, so a
    // late raise never touches a destroyed session.
    struct DisconnectedHandler {
        std::mutex mutex;
        std::function<void()> handler;
    };

private:
    const std::shared_ptr<UwpObexClient> client_;
    const std::shared_ptr<DisconnectedHandler> disconnected_ =
        std::make_shared<DisconnectedHandler>();
    plat::EventToken token_;
};

class CoreObexServerSession final : public plat::corepwa::host::IObexServerSession {
public:
    explicit CoreObexServerSession(std::shared_ptr<UwpObexServer> server);
    ~CoreObexServerSession() override;

    [[nodiscard]] bool Start(std::uint32_t shortUuid, SdpAttributes sdp,
                             std::string targetUuid) override;
    void Stop() override;
    void OnConnected(std::function<void()> handler) override;
    void OnRequest(std::function<void(const Bytes& type, const Bytes& body)> handler) override;

private:
    const std::shared_ptr<UwpObexServer> server_;
    plat::EventToken connectedToken_{};
    plat::EventToken requestToken_{};
};

// Registers both roles with the core: sessions take their device factory and RFCOMM from
// `classFactory` and their time from `clock` (the process's defaults when null).
void RegisterCoreObexHost(
    std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory = nullptr,
    std::shared_ptr<plat::IClock> clock = nullptr);

}  // namespace ObexWrapper
