/*
 * Runs the OBEX client against an openobex server: over a socket pair, over loopback TCP, and with
 * the CONNECT refused. RunSession is the script shared by the first two: it takes the connection
 * id from the CONNECT response, puts it on the first GET and on the DISCONNECT, and joins the body
 * pieces it receives. The tests set up the peer before the client, because the client's first
 * request needs something to answer it, and dispose the client at the end.
 */
#include <sys/socket.h>

#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "peers/OpenObexPeer.h"
#include "plat/net/AsioSockets.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using CliSrv::Client::ObexClient;
using CliSrv::Client::ObexClientConnection;
using Packets::ObexResponseCode;
namespace Base = Headers::Base;

const auto kMapTarget = plat::Guid::Parse("BB582B40-420C-11DB-B0DE-0800200C9A66");

// The i / 251 term keeps the data from repeating after 256 bytes: byte 0 is 0, while byte 256 is
// 1792 + 1, which truncates to 1. A lost or doubled block of 256 bytes therefore shows up in the
// comparison.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

std::shared_ptr<Packets::ObexConnectRequest> ConnectRequest() {
    auto connect = std::make_shared<Packets::ObexConnectRequest>();
    // Far above the peer's 1024, so the peer's own limit decides how a GET is split.
    connect->SetMaximumObexPacketSize(0xFC00);
    connect->AddHeader(std::make_shared<Headers::ObexTargetHeader>(kMapTarget));
    return connect;
}

template <typename T>
std::shared_ptr<T> WithConnectionId(std::uint32_t id) {
    auto request = std::make_shared<T>();
    request->AddHeader(std::make_shared<Headers::ObexConnectionIdHeader>(id));
    return request;
}

// CONNECT, a GET larger than the peer's packets, DISCONNECT.
void RunSession(ObexClient& client, OpenObexPeer& peer, const Bytes& object) {
    const auto connected = std::dynamic_pointer_cast<Packets::ObexConnectResponse>(
        Await(client.RequestAsync(ConnectRequest())));
    // A fatal assertion returns from RunSession only; the calling test goes on to its Dispose.
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    // The peer reports its own mtu option here, not the size the client offered.
    EXPECT_EQ(connected->MaximumObexPacketSize(), 1024);
    const auto id = connected->FindHeader<Headers::ObexConnectionIdHeader>();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Value(), 0x2AU);
    // The peer keeps the header's raw bytes, so the Guid is encoded the same way before comparing.
    EXPECT_EQ(peer.ConnectTarget(),
              Headers::UtilityIntermediate::ObexGuidHeader::EncodeGuid(kMapTarget));

    auto get = WithConnectionId<Packets::ObexGetFinalRequest>(id->Value());
    get->AddHeader(std::make_shared<Headers::ObexNameHeader>("telecom/msg/inbox"));
    Bytes received;
    int continues = 0;
    auto response = Await(client.RequestAsync(get));
    // Each response may carry a piece of the object, the last one included, so its headers are
    // read before the code decides whether to go on.
    for (;;) {
        for (const auto& body : response->FindAllHeaders<Base::ObexByteSequenceHeader>()) {
            if (body->Id() == Base::ObexHeaderId::BODY_HEADER ||
                body->Id() == Base::ObexHeaderId::END_OF_BODY_HEADER) {
                received.insert(received.end(), body->Value()->begin(), body->Value()->end());
            }
        }
        if (response->ResponseCode() != Packets::Final(ObexResponseCode::CONTINUE)) {
            break;
        }
        ++continues;
        // A peer that went on sending CONTINUE would otherwise keep the test looping for good.
        ASSERT_LT(continues, 100);
        // The follow-up requests carry no headers; the name and connection id went out with the
        // first one.
        response = Await(client.RequestAsync(std::make_shared<Packets::ObexGetFinalRequest>()));
    }
    EXPECT_EQ(response->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    // Every packet of the peer holds at most 1024 bytes.
    EXPECT_GE(continues, static_cast<int>(object.size() / 1024));
    EXPECT_EQ(received, object);

    const auto bye =
        Await(client.RequestAsync(WithConnectionId<Packets::ObexDisconnectRequest>(id->Value())));
    EXPECT_EQ(bye->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    // Completes only once the peer's loop has ended, which the DISCONNECT brings about.
    Await(peer.Finished());
    EXPECT_EQ(peer.Commands().front(), 0x00);
    EXPECT_EQ(peer.Commands().back(), 0x01);
}

TEST(OpenObexPeer, ClientSessionOverASocketPair) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const auto object = Pattern(5000);
    // The peer owns fds[1] from here on, so the test closes neither end itself.
    OpenObexPeer peer(fds[1], {.getBody = object});
    auto connection =
        ObexClientConnection::Create(plat::net::AdoptConnectedSocket(fds[0]),
                                     plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("", 0));
    auto client = ObexClient::Create(connection);
    RunSession(*client, peer, object);
    client->Dispose();
}

TEST(OpenObexPeer, ClientSessionThroughTheClientConnectionOverTcp) {
    const auto object = Pattern(3000);
    // The constructor already listens, so Port is valid before any client connects.
    OpenObexTcpPeer tcp({.getBody = object});
    auto connection = ObexClientConnection::Create(
        plat::net::CreateTcpStreamSocket(),
        plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("127.0.0.1", tcp.Port()));
    auto client = ObexClient::Create(connection);
    // Opening the link first lets the test meet the peer before the session begins; the
    // client's first request finds it open.
    Await(connection->EnsureInitAsync());
    OpenObexPeer* peer = Await(tcp.Accepted());
    // The result is null when the accept failed.
    ASSERT_NE(peer, nullptr);
    RunSession(*client, *peer, object);
    client->Dispose();
}

TEST(OpenObexPeer, ARefusedConnectDecodes) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    OpenObexPeer peer(fds[1], {.getBody = {}, .refuseConnect = true});
    auto client = ObexClient::Create(
        ObexClientConnection::Create(plat::net::AdoptConnectedSocket(fds[0]),
                                     plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("", 0)));
    const auto refused = std::dynamic_pointer_cast<Packets::ObexConnectResponse>(
        Await(client->RequestAsync(ConnectRequest())));
    ASSERT_TRUE(refused);
    // The refusal still has to decode as a CONNECT response, with its packet size field, and not
    // as a bare response code.
    EXPECT_EQ(refused->ResponseCode(), Packets::Final(ObexResponseCode::FORBIDDEN));
    EXPECT_EQ(refused->MaximumObexPacketSize(), 1024);
    client->Dispose();
}

}  // namespace
}  // namespace ObexLib
