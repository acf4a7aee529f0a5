#include "ObexWrapper/CoreObexHost.h"

#include "plat/Task.h"

namespace ObexWrapper {

namespace host = plat::corepwa::host;

namespace {

UwpObexRequest ToUwp(host::ObexRequest request) {
    UwpObexRequest uwp;
    uwp.OpCode = request.OpCode;
    for (auto& header : request.BinarySequenceHeaders) {
        uwp.BinarySequenceHeaders.push_back({header.Id, std::move(header.Header)});
    }
    for (const auto& header : request.IntegerHeaders) {
        uwp.IntegerHeaders.push_back({header.Id, header.Header});
    }
    for (const auto& header : request.ByteHeaders) {
        uwp.ByteHeaders.push_back({header.Id, header.Header});
    }
    uwp.NoHeaderData = std::move(request.NoHeaderData);
    return uwp;
}

std::optional<host::ObexResponse> FromUwp(const UwpObexResponsePtr& response) {
    if (!response) {
        return std::nullopt;
    }
    return host::ObexResponse{response->CommandCode, response->ResponseCode, response->Body,
                              response->Name,        response->AppParams,    response->SdpBlob};
}

// Awaits one reply of the client and hands it to the core's completion.
plat::Task<void> Complete(plat::Task<UwpObexResponsePtr> reply, host::Reply done) {
    const auto response = co_await reply;
    if (done) {
        done(FromUwp(response));
    }
}

}  // namespace

CoreObexClientSession::CoreObexClientSession(std::shared_ptr<UwpObexClient> client)
    : client_(std::move(client)) {
    token_ = client_->OnDisconnected.Add([state = disconnected_] {
        std::function<void()> handler;
        {
            std::lock_guard lock(state->mutex);
            handler = state->handler;
        }
        if (handler) {
            handler();
        }
    });
}

CoreObexClientSession::~CoreObexClientSession() {
    client_->OnDisconnected.Remove(token_);
}

void CoreObexClientSession::Connect(std::string serviceClassUuid, std::string targetUuid,
                                    host::Reply done) {
    plat::Detach(Complete(client_->ConnectAsync(std::move(serviceClassUuid), std::move(targetUuid)),
                          std::move(done)));
}

void CoreObexClientSession::Request(std::string name, host::ObexRequest request,
                                    std::uint32_t timeoutMs, host::Reply done) {
    const auto ms = static_cast<std::int32_t>(
        std::min<std::uint32_t>(timeoutMs, static_cast<std::uint32_t>(INT32_MAX)));
    plat::Detach(Complete(client_->RequestAsync(std::move(name), ToUwp(std::move(request)), ms),
                          std::move(done)));
}

void CoreObexClientSession::SetPath(std::optional<std::string> path, bool up, host::Reply done) {
    plat::Detach(Complete(client_->SetPath(std::move(path), up), std::move(done)));
}

void CoreObexClientSession::Disconnect(bool post) {
    client_->Disconnect(post);
}

bool CoreObexClientSession::IsConnected() const {
    return client_->IsConnected();
}

void CoreObexClientSession::OnDisconnected(std::function<void()> handler) {
    std::lock_guard lock(disconnected_->mutex);
    disconnected_->handler = std::move(handler);
}

CoreObexServerSession::CoreObexServerSession(std::shared_ptr<UwpObexServer> server)
    : server_(std::move(server)) {}

CoreObexServerSession::~CoreObexServerSession() {
    server_->OnConnected.Remove(connectedToken_);
    server_->OnRequest.Remove(requestToken_);
    server_->Stop();
}

bool CoreObexServerSession::Start(std::uint32_t shortUuid, SdpAttributes sdp,
                                  std::string targetUuid) {
    return server_->Start(shortUuid, std::move(sdp), std::move(targetUuid));
}

void CoreObexServerSession::Stop() {
    server_->Stop();
}

void CoreObexServerSession::OnConnected(std::function<void()> handler) {
    server_->OnConnected.Remove(connectedToken_);
    connectedToken_ = server_->OnConnected.Add(std::move(handler));
}

void CoreObexServerSession::OnRequest(
    std::function<void(const Bytes& type, const Bytes& body)> handler) {
    server_->OnRequest.Remove(requestToken_);
    requestToken_ = server_->OnRequest.Add(std::move(handler));
}

void RegisterCoreObexHost(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                          std::shared_ptr<plat::IClock> clock) {
    host::ObexHost obexHost;
    obexHost.NewClient = [classFactory, clock](std::uint64_t address) {
        return std::unique_ptr<host::IObexClientSession>(std::make_unique<CoreObexClientSession>(
            UwpObexClient::Create(address, classFactory, clock)));
    };
    obexHost.NewServer = [classFactory] {
        return std::unique_ptr<host::IObexServerSession>(
            std::make_unique<CoreObexServerSession>(UwpObexServer::Create(classFactory)));
    };
    host::RegisterObexHost(std::move(obexHost));
}

}  // namespace ObexWrapper
