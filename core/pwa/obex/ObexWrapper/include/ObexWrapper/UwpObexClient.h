#pragma once

// One OBEX client session to a service of one paired phone over RFCOMM: find the device and
// the service, connect the socket, CONNECT with a Target, then PUT, GET (following CONTINUE)
// and SET_PATH, and tear down.
//
// Nothing blocks: ConnectAsync, RequestAsync and SetPath never fault. They complete with the
// response, with a stand-in Forbidden CONNECT response (a failed connect attempt that tore the
// session down), or with null (any other failure). Time-outs and cancellations keep the
// session; any other failure disconnects it and raises OnDisconnected once when it was
// connected. A dead link found by the connection probe does the same.
//
// Threads. Calls may come from any thread; device look-ups run on the Bluetooth thread;
// OnDisconnected is raised on the thread that found the session gone (a pool thread for the
// probe), before IsConnected turns false. Disconnect is serialized by a recursive lock, so a
// handler may call back into the client.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/Factory/IClassFactory.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexWrapper/ObexConnections/ObexClientConnectionProxy.h"
#include "ObexWrapper/UwpObexTypes.h"
#include "plat/Clock.h"
#include "plat/Event.h"

namespace Brindlewave::Bluetooth::Proxies {
class IBluetoothDeviceProxy;
}
namespace plat::bluetooth {
class IRfcommDeviceService;
}

namespace ObexWrapper {

// Bounds on one GET's continuation, against a peer that answers CONTINUE for ever.
struct ContinuationLimits {
    std::size_t MaxBodyBytes = 64U * 1024U * 1024U;
    std::size_t MaxContinues = 65'536;
};

class UwpObexClient final : public std::enable_shared_from_this<UwpObexClient> {
public:
    static constexpr std::int32_t DISCONNECTION_DETECTION_INTERVAL = 500;
    static constexpr std::int32_t REQUEST_TIMEOUT_AMOUNT_MS = 40000;
    static constexpr std::uint16_t kConnectMaxPacketSize = 0xFC00;

    // The IBtDeviceFactory and the plat::bluetooth::IRfcomm come from `classFactory` (the
    // process's container when null); time from `clock` (the default clock when null).
    [[nodiscard]] static std::shared_ptr<UwpObexClient> Create(
        std::uint64_t btAddress,
        std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory = nullptr,
        std::shared_ptr<plat::IClock> clock = nullptr, ContinuationLimits limits = {});
    ~UwpObexClient();
    UwpObexClient(const UwpObexClient&) = delete;
    UwpObexClient& operator=(const UwpObexClient&) = delete;

    plat::Event<> OnDisconnected;

    [[nodiscard]] plat::Task<UwpObexResponsePtr> ConnectAsync(std::string serviceClassUuid,
                                                              std::string obexTargetServiceUuid);
    [[nodiscard]] bool IsConnected() const;
    void Disconnect(bool postDisconnectedEvent);
    // `ms` is the response time-out; 0 means REQUEST_TIMEOUT_AMOUNT_MS.
    [[nodiscard]] plat::Task<UwpObexResponsePtr> RequestAsync(std::string name,
                                                              UwpObexRequest request,
                                                              std::int32_t ms);
    // No `path`: no Name header. `up` backs up one level.
    [[nodiscard]] plat::Task<UwpObexResponsePtr> SetPath(std::optional<std::string> path, bool up);

    // The connection under the session, for tests (null when none).
    [[nodiscard]] std::shared_ptr<ObexLib::Io::IObexClientConnection> InnerConnection() const;
    [[nodiscard]] std::shared_ptr<ObexConnections::ObexClientConnectionProxy> Connection() const;

    struct Passkey {};
    UwpObexClient(Passkey, std::uint64_t btAddress,
                  std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                  std::shared_ptr<plat::IClock> clock, ContinuationLimits limits);

private:
    using Body = std::function<plat::Task<UwpObexResponsePtr>()>;

    [[nodiscard]] plat::Task<UwpObexResponsePtr> HandleAsync(Body body);
    // True when the failure calls for a disconnect (which it then does).
    bool ApplyErrorRule(const std::exception_ptr& failure);
    [[nodiscard]] static bool IsFatal(const std::exception_ptr& failure);

    [[nodiscard]] plat::Task<UwpObexResponsePtr> ConnectBodyAsync(std::string serviceClassUuid,
                                                                  std::string target);
    [[nodiscard]] plat::Task<void> OpenSocketAsync(std::string serviceClassUuid);
    [[nodiscard]] plat::Task<UwpObexResponsePtr> RequestBodyAsync(std::string name,
                                                                  UwpObexRequest request,
                                                                  std::int32_t ms);
    [[nodiscard]] plat::Task<UwpObexResponsePtr> SetPathBodyAsync(std::optional<std::string> path,
                                                                  bool up);
    // The client, or InvalidOperationException "no, init, connected: ...".
    [[nodiscard]] std::shared_ptr<ObexLib::CliSrv::Client::ObexClient> CheckConnected() const;
    [[nodiscard]] plat::Task<void> AbortAsync(std::shared_ptr<ObexConnections::ObexClientConnectionProxy> connection);
    void OnClientDisconnected();

    const std::uint64_t _btAddress;
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    const std::shared_ptr<plat::IClock> _clock;
    const ContinuationLimits _limits;

    mutable std::recursive_mutex _lock;  // guards every field below
    std::shared_ptr<ObexLib::Io::IObexClientConnection> _innerConnection;
    std::shared_ptr<ObexConnections::ObexClientConnectionProxy> _obexConnection;
    std::shared_ptr<ObexLib::CliSrv::Client::ObexClient> _obexClient;
    std::uint32_t _connectionId = 0xFFFFFFFF;
    bool _connected = false;
    std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy> _btDevice;
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> _service;
};

}  // namespace ObexWrapper
