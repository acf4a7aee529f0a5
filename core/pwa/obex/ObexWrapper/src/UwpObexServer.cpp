#include "ObexWrapper/UwpObexServer.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassFactory.h"
#include "ObexConversions.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexWrapper/ObexConnections/ActiveServerObexConnection.h"
#include "plat/Exception.h"
#include "plat/net/SocketError.h"

namespace ObexWrapper {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using ObexLib::Headers::Base::ObexHeaderId;
using ObexLib::Packets::ObexConnectResponse;
using ObexLib::Packets::ObexResponse;
using ObexLib::Packets::ObexResponseCode;

namespace {

constexpr std::uint8_t kConnect = 0x80;
constexpr std::uint8_t kDisconnect = 0x81;
constexpr std::uint8_t kPut = 0x02;
constexpr std::uint8_t kPutFinal = 0x82;
constexpr std::uint8_t kGetFinal = 0x83;

// Set while this thread runs a request handler, so Stop called from one does not wait for the
// loop that is running it.
thread_local bool tServing = false;

class ServingScope {
public:
    ServingScope() { tServing = true; }
    ~ServingScope() { tServing = false; }
    ServingScope(const ServingScope&) = delete;
    ServingScope& operator=(const ServingScope&) = delete;
};

std::shared_ptr<ObexResponse> Answer(ObexResponseCode code) {
    return std::make_shared<ObexResponse>(ObexLib::Packets::Final(code));
}

std::shared_ptr<ObexConnectResponse> ConnectAnswer(ObexResponseCode code) {
    auto response = std::make_shared<ObexConnectResponse>(ObexLib::Packets::Final(code));
    response->SetObexVersionNumber(ObexLib::Packets::ObexPacket::OBEX_VERSION_1_0);
    response->SetFlags(0);
    response->SetMaximumObexPacketSize(UwpObexServer::kMaxPacketSize);
    return response;
}

// The bytes of the first byte-sequence header with `id`; none when absent.
std::optional<Bytes> SequenceValue(const ObexLib::Packets::ObexPacket& packet, ObexHeaderId id) {
    for (const auto& header : packet.Headers()) {
        if (header->Id() != id) continue;
        if (const auto sequence =
                std::dynamic_pointer_cast<ObexLib::Headers::Base::ObexByteSequenceHeader>(header)) {
            return sequence->ByteSequenceValue().value_or(Bytes{});
        }
    }
    return std::nullopt;
}

std::string GuidText(const std::optional<plat::Guid>& guid) {
    return guid ? guid->ToString() : std::string();
}

}  // namespace

// One accepted socket: whether its client made an accepted CONNECT.
struct UwpObexServer::Session {
    bool connected = false;
};

std::shared_ptr<UwpObexServer> UwpObexServer::Create(
    std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    return std::make_shared<UwpObexServer>(Passkey{}, std::move(classFactory));
}

UwpObexServer::UwpObexServer(Passkey,
                             std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory)
    : _classFactory(classFactory ? std::move(classFactory)
                                 : std::make_shared<Brindlewave::DI::ClassFactory>()) {}

UwpObexServer::~UwpObexServer() {
    if (_socketListener) {
        _socketListener->ConnectionReceived().Remove(_connectionToken);
        _socketListener->Close();
    }
    if (_serviceProvider) _serviceProvider->StopAdvertising();
    if (_obexConnection) _obexConnection->Dispose();
}

plat::Task<void> UwpObexServer::ServerTask() const {
    std::lock_guard lock(_mutex);
    return _serverTask;
}

bool UwpObexServer::Start(std::uint32_t shortUuid, SdpAttributes sdp, std::string obexTargetUuid) {
    Logger::LogFunction();
    try {
        auto starting = StartCoreAsync(shortUuid, std::move(sdp), std::move(obexTargetUuid));
        starting.Get();
        return true;
    } catch (const std::exception& error) {
        Stop();
        Logger::Log(level_enum::err, std::string("Failed handling obex client:") + error.what());
        return false;
    }
}

plat::Task<void> UwpObexServer::StartCoreAsync(std::uint32_t shortUuid, SdpAttributes sdp,
                                               std::string obexTargetUuid) {
    auto self = shared_from_this();
    std::optional<plat::Guid> target;
    if (!obexTargetUuid.empty()) target = detail::ParseGuid(obexTargetUuid);
    {
        std::lock_guard lock(_mutex);
        _stopping = false;
    }
    auto rfcomm = _classFactory->Resolve<plat::bluetooth::IRfcomm>();
    auto provider = co_await rfcomm
                        ->CreateServiceProviderAsync(
                            plat::bluetooth::RfcommServiceId::FromShortId(shortUuid))
                        .ConfigureAwait(false);
    auto listener = rfcomm->CreateListener();
    std::weak_ptr<UwpObexServer> weak = weak_from_this();
    auto token = listener->ConnectionReceived().Add(
        [weak](std::shared_ptr<plat::net::IStreamSocket> socket) {
            if (auto server = weak.lock()) {
                server->AcceptConnection(std::move(socket));
            } else {
                socket->Close();
            }
        });
    {
        std::lock_guard lock(_mutex);
        _serviceProvider = provider;
        _socketListener = listener;
        _connectionToken = token;
    }
    co_await listener
        ->BindServiceNameAsync(provider->ServiceId().AsString(),
                               plat::net::SocketProtectionLevel::BluetoothEncryptionWithAuthentication)
        .ConfigureAwait(false);
    for (auto& [id, bytes] : sdp) {
        provider->SdpRawAttributes()[id] = std::move(bytes);
    }
    provider->StartAdvertising(listener);
    std::lock_guard lock(_mutex);
    _obexTargetUuid = target;
}

void UwpObexServer::AcceptConnection(std::shared_ptr<plat::net::IStreamSocket> socket) {
    Logger::LogFunction();
    try {
        auto connection = std::make_shared<ObexConnections::ActiveServerObexConnection>(socket);
        auto server = ObexLib::CliSrv::Server::ObexServer::Create(connection);
        server->OnError().Add(&UwpObexServer::HandleServerProcessingError);
        std::shared_ptr<ObexLib::CliSrv::Server::ObexServerConnection> previous;
        {
            std::lock_guard lock(_mutex);
            if (_stopping) {
                socket->Close();
                return;
            }
            previous = std::exchange(_obexConnection, connection);
            _obexServer = server;
        }
        if (previous) previous->Dispose();
        auto session = std::make_shared<Session>();
        std::weak_ptr<UwpObexServer> weak = weak_from_this();
        auto handler = [weak, session](std::shared_ptr<ObexLib::Packets::ObexRequest> request)
            -> std::shared_ptr<ObexResponse> {
            auto self = weak.lock();
            if (!self) return Answer(ObexResponseCode::SERVICE_UNAVAILABLE);
            return self->HandleRequest(*session, request);
        };
        auto running = server->Run(handler);
        std::lock_guard lock(_mutex);
        _serverTask = running;
    } catch (...) {
        Logger::Log(level_enum::err, "Exception occurred while receiving a connection");
        HandleServerProcessingError(std::current_exception());
    }
}

std::shared_ptr<ObexResponse> UwpObexServer::HandleRequest(
    Session& session, const std::shared_ptr<ObexLib::Packets::ObexRequest>& request) {
    ServingScope serving;
    switch (request->OpCode()) {
        case kConnect:
            return HandleConnect(session, *request);
        case kPut:
        case kPutFinal:
            return HandlePut(session, *request);
        case kDisconnect:
        case kGetFinal:
            return Answer(ObexResponseCode::OK);
        default:
            return Answer(ObexResponseCode::NOT_IMPLEMENTED);
    }
}

std::shared_ptr<ObexResponse> UwpObexServer::HandleConnect(
    Session& session, const ObexLib::Packets::ObexRequest& request) {
    std::optional<plat::Guid> theirs;
    if (const auto target = request.FindHeader<ObexLib::Headers::ObexTargetHeader>()) {
        try {
            theirs = target->Value();
        } catch (const std::exception&) {
            // A Target that is no GUID matches nothing we expect.
            return ConnectAnswer(ObexResponseCode::SERVICE_UNAVAILABLE);
        }
    }
    std::optional<plat::Guid> ours;
    {
        std::lock_guard lock(_mutex);
        ours = _obexTargetUuid;
    }
    if (theirs != ours) {
        Logger::Log(level_enum::warn, "taget guid isn't what we excpected. ours: " +
                                          GuidText(ours) + " clients:" + GuidText(theirs));
        return ConnectAnswer(ObexResponseCode::SERVICE_UNAVAILABLE);
    }
    try {
        OnConnected.Raise();
    } catch (...) {
        Logger::Log(level_enum::err, "OnConnected handler failed: " +
                                         ExceptionUtils::ToStringNoStack(std::current_exception()));
        return Answer(ObexResponseCode::INTERNAL_SERVER_ERROR);
    }
    session.connected = true;
    auto response = ConnectAnswer(ObexResponseCode::OK);
    response->AddHeader(std::make_shared<ObexLib::Headers::ObexConnectionIdHeader>(kConnectionId));
    return response;
}

std::shared_ptr<ObexResponse> UwpObexServer::HandlePut(const Session& session,
                                                       const ObexLib::Packets::ObexRequest& request) {
    const auto id = request.FindHeader<ObexLib::Headers::ObexConnectionIdHeader>();
    if (!session.connected || (id && id->Value() != kConnectionId)) {
        Logger::Log(level_enum::warn, "PUT refused: no accepted CONNECT with this connection id");
        return Answer(ObexResponseCode::FORBIDDEN);
    }
    const auto type = SequenceValue(request, ObexHeaderId::TYPE_HEADER).value_or(Bytes{});
    Bytes body = SequenceValue(request, ObexHeaderId::BODY_HEADER).value_or(Bytes{});
    const auto endOfBody = SequenceValue(request, ObexHeaderId::END_OF_BODY_HEADER);
    if (endOfBody) body.insert(body.end(), endOfBody->begin(), endOfBody->end());
    try {
        OnRequest.Raise(type, body);
    } catch (...) {
        Logger::Log(level_enum::err, "OnRequest handler failed: " +
                                         ExceptionUtils::ToStringNoStack(std::current_exception()));
        return Answer(ObexResponseCode::INTERNAL_SERVER_ERROR);
    }
    return Answer(endOfBody ? ObexResponseCode::OK : ObexResponseCode::CONTINUE);
}

void UwpObexServer::HandleServerProcessingError(const std::exception_ptr& failure) {
    std::int32_t hresult = 0;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        hresult = ExceptionUtils::HResultOf(error);
    } catch (...) {
    }
    Logger::Log(level_enum::err,
                fmt::format("ex={0}, hr=0x{1:08X}, SocketErrorCode={2}",
                            ExceptionUtils::ToStringNoStack(failure),
                            static_cast<std::uint32_t>(hresult),
                            plat::net::ToString(plat::net::SocketError::GetStatus(hresult))));
    // A parsing error leaves the connection to the serving loop, which goes on.
}

void UwpObexServer::Stop() {
    Logger::Log("start");
    std::shared_ptr<plat::net::IStreamSocketListener> listener;
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> provider;
    std::shared_ptr<ObexLib::CliSrv::Server::ObexServerConnection> connection;
    plat::Task<void> serverTask;
    plat::EventToken token;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        listener = std::exchange(_socketListener, nullptr);
        provider = std::exchange(_serviceProvider, nullptr);
        connection = std::exchange(_obexConnection, nullptr);
        token = std::exchange(_connectionToken, plat::EventToken{});
        _obexServer.reset();
        serverTask = _serverTask;
    }
    if (listener) listener->ConnectionReceived().Remove(token);
    if (provider) provider->StopAdvertising();
    if (connection) connection->Dispose();
    if (listener) listener->Close();
    Logger::Log("waiting for server to stop");
    if (serverTask.IsValid() && !tServing) {
        serverTask.Wait();
        if (const auto failure = serverTask.Exception()) {
            Logger::Log(fmt::format("waiting on server server task throw: {0}",
                                    ExceptionUtils::ToStringNoStack(failure)));
        }
    }
    Logger::Log("end");
}

}  // namespace ObexWrapper
