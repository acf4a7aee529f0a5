#include "ObexWrapper/UwpObexClient.h"

#include <fmt/format.h>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Proxies/BluetoothDeviceProxyExtensions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassFactory.h"
#include "ObexConversions.h"
#include "ObexLib/CliSrv/Client/ObexClientConnection.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "plat/Exception.h"
#include "plat/bluetooth/Rfcomm.h"

namespace ObexWrapper {

using Brindlewave::Bluetooth::IBtDeviceFactory;
using Brindlewave::Bluetooth::Proxies::BluetoothDeviceProxyExtensions;
using Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using ObexLib::CliSrv::Client::ObexClient;
using ObexLib::CliSrv::Client::ObexClientConnection;
using ObexLib::Packets::ObexResponseCode;

namespace {

constexpr std::int32_t kConnectOpCode = 0x80;
constexpr std::int32_t kGetFinalOpCode = 0x83;
constexpr std::int32_t kSetPathOpCode = 0x85;
constexpr std::int32_t kContinueFinal = 0x90;
constexpr std::int32_t kForbidden = 0x43;
constexpr std::uint32_t kNoConnectionId = 0xFFFFFFFF;

struct FoundDevice {
    std::shared_ptr<IBluetoothDeviceProxy> device;
    std::shared_ptr<Brindlewave::Bluetooth::Proxies::IRfcommDeviceServicesResultProxy> services;
};

// Runs on the Bluetooth thread: the device by address, then its services of that class.
plat::Task<FoundDevice> FindDeviceAsync(std::shared_ptr<IBtDeviceFactory> factory,
                                        std::uint64_t address,
                                        plat::bluetooth::RfcommServiceId serviceId) {
    FoundDevice found;
    try {
        found.device = co_await factory->FromBluetoothAddressAsync(address).ConfigureAwait(false);
    } catch (...) {
        Logger::LogPrivate(level_enum::err,
                           fmt::format("Failed obtaining bt device {0}, reason: {1}", address,
                                       ExceptionUtils::ToStringNoStack(std::current_exception())));
    }
    if (found.device) {
        found.services = co_await BluetoothDeviceProxyExtensions::
                             GetRfcommServicesForIdOpportunisticAsync(found.device, serviceId)
                                 .ConfigureAwait(false);
    }
    co_return found;
}

std::string BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

std::shared_ptr<UwpObexClient> UwpObexClient::Create(
    std::uint64_t btAddress, std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
    std::shared_ptr<plat::IClock> clock, ContinuationLimits limits) {
    return std::make_shared<UwpObexClient>(Passkey{}, btAddress, std::move(classFactory),
                                           std::move(clock), limits);
}

UwpObexClient::UwpObexClient(Passkey, std::uint64_t btAddress,
                             std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                             std::shared_ptr<plat::IClock> clock, ContinuationLimits limits)
    : _btAddress(btAddress),
      _classFactory(classFactory ? std::move(classFactory)
                                 : std::make_shared<Brindlewave::DI::ClassFactory>()),
      _clock(clock ? std::move(clock) : plat::DefaultClock()),
      _limits(limits) {}

UwpObexClient::~UwpObexClient() {
    // Nothing may outlive the session's owner: close the link without raising anything.
    if (_obexClient) _obexClient->Dispose();
    if (_innerConnection) _innerConnection->Dispose();
    if (_service) _service->Dispose();
    if (auto device = std::move(_btDevice)) {
        BtThreading::Post([device] {
            device->Dispose();
            return plat::CompletedTask();
        });
    }
}

bool UwpObexClient::IsConnected() const {
    std::lock_guard lock(_lock);
    return _connected;
}

std::shared_ptr<ObexLib::Io::IObexClientConnection> UwpObexClient::InnerConnection() const {
    std::lock_guard lock(_lock);
    return _innerConnection;
}

std::shared_ptr<ObexConnections::ObexClientConnectionProxy> UwpObexClient::Connection() const {
    std::lock_guard lock(_lock);
    return _obexConnection;
}

plat::Task<UwpObexResponsePtr> UwpObexClient::HandleAsync(Body body) {
    auto self = shared_from_this();
    Logger::Log("Handle before wait");
    std::exception_ptr failure;
    try {
        auto response = co_await body().ConfigureAwait(false);
        Logger::Log("Handle after wait");
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log("got exception");
    bool connectAttempt = false;
    {
        std::lock_guard lock(_lock);
        connectAttempt = _obexClient != nullptr && !_connected;
    }
    if (ApplyErrorRule(failure) && connectAttempt) {
        Logger::Log("dispatching fake connect forbidden response");
        auto fake = std::make_shared<UwpObexResponse>();
        fake->CommandCode = kConnectOpCode;
        fake->ResponseCode = kForbidden;
        co_return fake;
    }
    co_return nullptr;
}

bool UwpObexClient::IsFatal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const plat::AggregateException& aggregate) {
        bool fatal = false;
        for (const auto& inner : ExceptionUtils::Flatten(aggregate)) {
            fatal = IsFatal(inner) || fatal;
        }
        return fatal;
    } catch (const plat::TimeoutException&) {
        Logger::Log(level_enum::warn, "got timeout exception - don't need to disconnect here.");
        return false;
    } catch (const plat::OperationCanceledException&) {
        Logger::Log(level_enum::warn, "we just cancelled a request");
        return false;
    } catch (...) {
        Logger::Log(level_enum::err,
                    "got a fatal exception: " + ExceptionUtils::ToStringNoStack(failure));
        return true;
    }
}

bool UwpObexClient::ApplyErrorRule(const std::exception_ptr& failure) {
    const bool disconnect = IsFatal(failure);
    if (disconnect) {
        Logger::Log(level_enum::err, "need to disconnect calling.");
        Disconnect(true);
    }
    return disconnect;
}

void UwpObexClient::Disconnect(bool postDisconnectedEvent) {
    std::lock_guard lock(_lock);
    if (_connected && postDisconnectedEvent) {
        Logger::Log("before dispatching disconnect");
        try {
            OnDisconnected.Raise();
        } catch (...) {
            Logger::Log(level_enum::err, "OnDisconnected handler failed: " +
                                             ExceptionUtils::ToStringNoStack(std::current_exception()));
        }
        Logger::Log("after dispatching disconnect");
    }
    _connected = false;
    Logger::Log("before _obexClient?.Dispose()");
    if (auto client = std::exchange(_obexClient, nullptr)) client->Dispose();
    if (auto proxy = std::exchange(_obexConnection, nullptr)) proxy->Dispose();
    if (auto inner = std::exchange(_innerConnection, nullptr)) inner->Dispose();
    Logger::Log("after _obexClient?.Dispose()");
    Logger::Log("before _service?.Dispose()");
    if (auto service = std::exchange(_service, nullptr)) service->Dispose();
    Logger::Log("after _service?.Dispose()");
    Logger::Log("before _btDevice?.Dispose()");
    if (auto device = std::exchange(_btDevice, nullptr)) {
        BtThreading::Post([device] {
            device->Dispose();
            return plat::CompletedTask();
        });
    }
    Logger::Log("after _btDevice?.Dispose()");
    _connectionId = kNoConnectionId;
}

void UwpObexClient::OnClientDisconnected() { Disconnect(true); }

plat::Task<UwpObexResponsePtr> UwpObexClient::ConnectAsync(std::string serviceClassUuid,
                                                           std::string obexTargetServiceUuid) {
    auto self = shared_from_this();
    auto body = [self, serviceClassUuid, obexTargetServiceUuid] {
        return self->ConnectBodyAsync(serviceClassUuid, obexTargetServiceUuid);
    };
    return HandleAsync(body);
}

plat::Task<UwpObexResponsePtr> UwpObexClient::RequestAsync(std::string name,
                                                           UwpObexRequest request,
                                                           std::int32_t ms) {
    auto self = shared_from_this();
    auto body = [self, name, request, ms] { return self->RequestBodyAsync(name, request, ms); };
    return HandleAsync(body);
}

plat::Task<UwpObexResponsePtr> UwpObexClient::SetPath(std::optional<std::string> path, bool up) {
    auto self = shared_from_this();
    auto body = [self, path, up] { return self->SetPathBodyAsync(path, up); };
    return HandleAsync(body);
}

plat::Task<void> UwpObexClient::OpenSocketAsync(std::string serviceClassUuid) {
    auto factory = _classFactory->Resolve<IBtDeviceFactory>();
    auto rfcomm = _classFactory->Resolve<plat::bluetooth::IRfcomm>();
    const auto serviceId = plat::bluetooth::RfcommServiceId::FromUuid(
        detail::ParseGuid(serviceClassUuid));
    const auto address = _btAddress;
    auto find = [factory, address, serviceId] {
        return FindDeviceAsync(factory, address, serviceId);
    };
    auto found = co_await BtThreading::PostAsync<FoundDevice>(find).ConfigureAwait(false);
    {
        std::lock_guard lock(_lock);
        _btDevice = found.device;
    }
    if (!found.device) {
        Logger::LogPrivate(level_enum::err, "Cannot find bt device: " + std::to_string(address));
        throw plat::InvalidOperationException("failed to find bt device by address.");
    }
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> service;
    if (found.services) {
        if (auto list = found.services->Services(); list && !list->empty()) {
            service = list->front();
            for (std::size_t i = 1; i < list->size(); ++i) {
                if ((*list)[i]) (*list)[i]->Dispose();
            }
        }
    }
    if (!service) {
        Logger::LogPrivate(level_enum::err, "Cannot find service: '" + serviceClassUuid +
                                                "' in bt device: " + std::to_string(address));
        throw plat::InvalidOperationException("Failed to find service uuid in device.");
    }
    auto inner = ObexClientConnection::Create(rfcomm->CreateSocket(), service);
    {
        // Held from creation, so a failed connect below still gets closed by Disconnect.
        std::lock_guard lock(_lock);
        _service = service;
        _innerConnection = inner;
    }
    co_await inner->EnsureInitAsync().ConfigureAwait(false);
    auto proxy = ObexConnections::ObexClientConnectionProxy::Create(
        inner, std::chrono::milliseconds(DISCONNECTION_DETECTION_INTERVAL), _clock);
    auto client = ObexClient::Create(proxy);
    std::weak_ptr<UwpObexClient> weak = weak_from_this();
    proxy->OnDisconnected.Add([weak] {
        if (auto self = weak.lock()) self->OnClientDisconnected();
    });
    std::lock_guard lock(_lock);
    _obexConnection = proxy;
    _obexClient = client;
}

plat::Task<UwpObexResponsePtr> UwpObexClient::ConnectBodyAsync(std::string serviceClassUuid,
                                                               std::string target) {
    {
        std::lock_guard lock(_lock);
        if (_obexClient) {
            Logger::Log(level_enum::warn, "called while already connected.");
            throw plat::InvalidOperationException("already connected.");
        }
    }
    co_await OpenSocketAsync(serviceClassUuid).ConfigureAwait(false);
    auto request = std::make_shared<ObexLib::Packets::ObexConnectRequest>();
    request->SetMaximumObexPacketSize(kConnectMaxPacketSize);
    request->AddHeader(
        std::make_shared<ObexLib::Headers::ObexTargetHeader>(detail::ParseGuid(target)));
    std::shared_ptr<ObexClient> client;
    {
        std::lock_guard lock(_lock);
        client = _obexClient;
    }
    if (!client) throw plat::ObjectDisposedException("the session was closed while connecting");
    auto response = co_await client->RequestAsync(request).ConfigureAwait(false);
    if ((static_cast<std::int32_t>(response->ResponseCode()) & 0x7F) ==
        static_cast<std::int32_t>(ObexResponseCode::OK)) {
        const auto id = response->FindHeader<ObexLib::Headers::ObexConnectionIdHeader>();
        std::lock_guard lock(_lock);
        _connectionId = id ? id->Value() : kNoConnectionId;
        _connected = true;
    }
    co_return detail::ToUwpResponse(*response, kConnectOpCode);
}

std::shared_ptr<ObexClient> UwpObexClient::CheckConnected() const {
    std::lock_guard lock(_lock);
    if (!_connected || !_obexClient) {
        throw plat::InvalidOperationException("no, init, connected: " + BoolText(_connected) +
                                              " client: " +
                                              (_obexClient ? std::string("ObexLib.CliSrv.Client.ObexClient") : ""));
    }
    return _obexClient;
}

plat::Task<void> UwpObexClient::AbortAsync(
    std::shared_ptr<ObexConnections::ObexClientConnectionProxy> connection) {
    // Written directly: a peer that never stops continuing may never answer the ABORT either.
    if (!connection) co_return;
    ObexLib::Packets::ObexAbortRequest abort;
    try {
        co_await connection->WriteAsync(abort.RawData()).ConfigureAwait(false);
    } catch (...) {
        Logger::Log(level_enum::warn, "sending ABORT failed");
    }
}

plat::Task<UwpObexResponsePtr> UwpObexClient::RequestBodyAsync(std::string name,
                                                               UwpObexRequest request,
                                                               std::int32_t ms) {
    auto client = CheckConnected();
    if (ms == 0) ms = REQUEST_TIMEOUT_AMOUNT_MS;
    client->SetTimeout(std::chrono::milliseconds(ms));
    std::uint32_t connectionId = 0;
    {
        std::lock_guard lock(_lock);
        connectionId = _connectionId;
    }
    auto packet = detail::ToObexRequest(request, connectionId, name);
    Logger::Log("name='" + name + "', opCode='" +
                ObexLib::Packets::ObexRequest::ObexRequestOpCodeToString(request.OpCode) +
                "', timeout=" + std::to_string(ms) + "ms");
    auto response = co_await client->RequestAsync(packet).ConfigureAwait(false);
    std::optional<Bytes> buffer;
    // A continued GET's parameters (sizes, counters) come in its first packet, not its last.
    std::optional<Bytes> params;
    std::size_t continues = 0;
    while (static_cast<std::int32_t>(response->ResponseCode()) == kContinueFinal &&
           request.OpCode == kGetFinalOpCode) {
        if (!buffer) buffer.emplace();
        if (!params) params = detail::AppParamsOf(*response);
        detail::AppendBody(*response, *buffer);
        if (++continues > _limits.MaxContinues || buffer->size() > _limits.MaxBodyBytes) {
            Logger::Log(level_enum::err, "the peer keeps continuing; aborting the GET");
            co_await AbortAsync(Connection()).ConfigureAwait(false);
            throw plat::InvalidOperationException("GET continuation exceeded its limits");
        }
        auto next = std::make_shared<ObexLib::Packets::ObexGetFinalRequest>();
        response = co_await client->RequestAsync(next).ConfigureAwait(false);
    }
    auto result = detail::ToUwpResponse(*response, request.OpCode, std::move(buffer));
    if (!result->AppParams) result->AppParams = std::move(params);
    co_return result;
}

plat::Task<UwpObexResponsePtr> UwpObexClient::SetPathBodyAsync(std::optional<std::string> path,
                                                               bool up) {
    auto client = CheckConnected();
    std::uint32_t connectionId = 0;
    {
        std::lock_guard lock(_lock);
        connectionId = _connectionId;
    }
    auto request = std::make_shared<ObexLib::Packets::ObexSetPathRequest>();
    using Flags = ObexLib::Packets::ObexSetPathRequestFlags;
    request->SetFlags(up ? Flags::UP_ONE_LEVEL | Flags::DONT_CREATE_NEW_FOLDERS
                         : Flags::DONT_CREATE_NEW_FOLDERS);
    ObexLib::Packets::HeaderList headers;
    headers.push_back(std::make_shared<ObexLib::Headers::ObexConnectionIdHeader>(connectionId));
    if (path) headers.push_back(std::make_shared<ObexLib::Headers::ObexNameHeader>(*path));
    request->SetHeaders(std::move(headers));
    auto response = co_await client->RequestAsync(request).ConfigureAwait(false);
    co_return detail::ToUwpResponse(*response, kSetPathOpCode);
}

}  // namespace ObexWrapper
