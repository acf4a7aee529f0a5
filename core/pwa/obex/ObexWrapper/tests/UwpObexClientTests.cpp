/*
 * Drives the OBEX client through connect, requests, path changes, link loss and failures against
 * three kinds of peer: a phone service on a simulated radio, an openobex server behind a TCP
 * bridge, and packets scripted byte by byte on a memory link. The base fixture builds the
 * simulated phone and the client; derived fixtures choose who answers, and the memory fixture
 * replaces the client's RFCOMM layer. Tests observe the returned response, the connection state, a
 * counter of disconnect events and the log. The last tests run the same client through the core's
 * callback interface.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <numeric>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "ObexLib/Testing/PhoneObexService.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/UwpObexClient.h"
#include "ObexWrapper/Testing/MemoryRfcomm.h"
#include "ObexWrapperTestSupport.h"
#include "TcpBridge.h"
#include "peers/OpenObexPeer.h"
#include "plat/net/AsioSockets.h"
#include "plat/net/MemoryStreamSocket.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace ObexWrapper::Testing {
namespace {

using ObexLib::Packets::ObexResponseCode;
using ObexLib::Packets::ObexSetPathRequestFlags;
using ObexLib::Testing::PhoneObexOperation;
using ObexLib::Testing::PhoneObexReply;
using ObexLib::Testing::PhoneObexRequest;
using ObexLib::Testing::PhoneObexService;

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0112233ULL;
// The leading part, 1132, is the short id under which OfferMessageAccess registers the service, so
// the two must change together for the client to find it.
constexpr auto kMessageAccessClass = "00001132-0000-1000-8000-00805f9b34fb";
constexpr auto kMessageAccessTarget = "BB582B40-420C-11DB-B0DE-0800200C9A66";
constexpr std::uint32_t kPhoneConnectionId = 0x1234;

// Fills the buffer with a counter that starts at 7 and wraps as a byte: index 248 holds 255, index
// 249 holds 0, and the sequence repeats every 256 bytes.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    return bytes;
}

// A simulated phone the client finds by its address; the test decides what serves its
// message-access service.
class SimPhoneTest : public ::testing::Test {
public:
    SimPhoneTest() {
        plat::bluetooth::sim::SimPlatformOptions options;
        // The simulated platform gets a clock of its own, so advancing the fixture's clock moves
        // the client's timers and not the phone's.
        options.Clock = std::make_shared<plat::ManualClock>();
        options.Context = loop->Context();
        options.Rfcomm = rfcomm;
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = kPhoneAddress;
        phone = sim->AddPhone(config);
        installation = sim->Install();
        UseRfcomm(rfcomm);
    }
    // The disconnect handler uses the counter, which is declared after the client and therefore
    // destroyed before it. The client is shut down here while both still exist.
    ~SimPhoneTest() override { client->Disconnect(false); }

    void OfferMessageAccess(plat::bluetooth::sim::RfcommConnectionHandler handler) {
        Await(phone->OfferRfcomm(plat::bluetooth::RfcommServiceId::FromShortId(0x1132),
                                 std::move(handler)));
    }
    // Replaces the client with one over another RFCOMM layer, shutting down the previous client
    // first; the check covers the constructor's call, when there is none yet. Every client made
    // here reports to the same counter, so a test that calls this repeatedly has to compare
    // against a count taken beforehand.
    void UseRfcomm(std::shared_ptr<plat::bluetooth::IRfcomm> pcRfcomm, ContinuationLimits limits = {}) {
        if (client) client->Disconnect(false);
        factory = std::make_shared<FakeClassFactory>(
            std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), std::move(pcRfcomm));
        client = UwpObexClient::Create(kPhoneAddress, factory, clock, limits);
        client->OnDisconnected.Add([this] { disconnects.Hit(); });
    }

    UwpObexResponsePtr Connect(const char* target = kMessageAccessTarget) {
        return Await(client->ConnectAsync(kMessageAccessClass, target));
    }

    // Declared first so that it is destroyed last: the simulated platform runs on this loop's
    // context.
    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("SimPhone");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
    std::shared_ptr<FakeClassFactory> factory;
    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    std::shared_ptr<UwpObexClient> client;
    RaiseCounter disconnects;
    // At 5000 bytes this is larger than the 1024-byte packets both phone services are set to, so a
    // GET needs at least five packets and exercises the continuations.
    Bytes getBody = Pattern(5000);
    Brindlewave::Testing::ScopedRecordingLogger log;
};

// The message-access service of a simulated phone, served by the phone's OBEX service.
class UwpObexClientSimTest : public SimPhoneTest {
public:
    UwpObexClientSimTest() {
        ObexLib::Testing::PhoneObexServiceOptions serviceOptions;
        serviceOptions.target = plat::Guid::Parse(kMessageAccessTarget);
        serviceOptions.connectionId = kPhoneConnectionId;
        serviceOptions.maxPacketSize = 1024;
        service = PhoneObexService::Create(serviceOptions, [this](const PhoneObexRequest& r) {
            PhoneObexReply reply;
            // The body is read from the fixture when a GET arrives, not when the service is
            // created.
            if (r.operation == PhoneObexOperation::Get) reply.body = getBody;
            return reply;
        });
        // The handler holds the service weakly, so the phone's registration does not keep it
        // alive; a link that arrives after the service has gone is simply not served.
        OfferMessageAccess([weak = std::weak_ptr<PhoneObexService>(service)](
                               std::shared_ptr<plat::net::IStreamSocket> socket) {
            if (auto phoneService = weak.lock()) plat::Detach(phoneService->Serve(socket));
        });
    }
    ~UwpObexClientSimTest() override {
        // The client goes first, so that stopping the service is not seen as a lost link. The base
        // destructor disconnects once more, so a repeated Disconnect has to be harmless.
        client->Disconnect(false);
        service->Stop();
    }

    std::shared_ptr<PhoneObexService> service;
};

// A missing header gives no value rather than zero, so it cannot compare equal to any real id.
std::optional<std::uint32_t> ConnectionIdOf(const ObexLib::Packets::ObexRequest& request) {
    const auto header = request.FindHeader<ObexLib::Headers::ObexConnectionIdHeader>();
    if (!header) return std::nullopt;
    return header->Value();
}

TEST_F(UwpObexClientSimTest, ConnectsGetsAcrossContinuationsAndSetsPaths) {
    const auto connected = Connect();
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->CommandCode, 0x80);
    EXPECT_EQ(connected->ResponseCode, 0xA0);
    EXPECT_TRUE(client->IsConnected());

    UwpObexRequest get;
    get.OpCode = 0x83;
    // The type goes out with a terminating zero byte, and the phone reports it below without that
    // byte.
    get.BinarySequenceHeaders.push_back({0x42, Bytes{'x', '-', 'b', 't', '/', 'M', 'A', 'P', 0}});
    const auto got = Await(client->RequestAsync("inbox", get, 0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->CommandCode, 0x83);
    EXPECT_EQ(got->ResponseCode, 0xA0);
    ASSERT_TRUE(got->Body.has_value());
    EXPECT_EQ(*got->Body, getBody);

    ASSERT_NE(Await(client->SetPath(std::string(), false)), nullptr);
    // Passing no name differs from passing one: the phone must see the Name header missing here,
    // along with the up-one-level flag.
    const auto up = Await(client->SetPath(std::nullopt, true));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->CommandCode, 0x85);
    EXPECT_EQ(up->ResponseCode, 0xA0);

    const auto operations = service->Operations();
    ASSERT_EQ(operations.size(), 3U);
    EXPECT_EQ(operations[0].name, "inbox");
    EXPECT_EQ(operations[0].type, "x-bt/MAP");
    EXPECT_EQ(operations[1].operation, PhoneObexOperation::SetPath);
    EXPECT_EQ(operations[1].name, std::optional<std::string>(""));
    EXPECT_EQ(operations[1].setPathFlags, ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS);
    EXPECT_EQ(operations[2].name, std::nullopt);
    EXPECT_EQ(operations[2].setPathFlags, ObexSetPathRequestFlags::UP_ONE_LEVEL |
                                              ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS);
    // Every request after CONNECT, continuations included, names the phone's connection.
    const auto exchanges = service->Exchanges();
    // CONNECT, one GET and two path changes make four exchanges, so more than four proves that the
    // GET was continued. The operations above count the whole GET as one.
    ASSERT_GT(exchanges.size(), 4U);
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        const auto& request = *exchanges[i].request;
        // Only a GET that directly follows another GET may lack the id. The first GET, at index 1,
        // cannot be excused, and a continuation that does carry an id still goes through the
        // comparison below.
        if (request.OpCode() == 0x83 && i > 1 && exchanges[i - 1].request->OpCode() == 0x83 &&
            !ConnectionIdOf(request)) {
            continue;  // a header-less continuation
        }
        EXPECT_EQ(ConnectionIdOf(request), kPhoneConnectionId) << "exchange " << i;
    }
    EXPECT_EQ(disconnects.Count(), 0);
}

TEST_F(UwpObexClientSimTest, ARefusedConnectKeepsTheClientAndASecondConnectIsAnsweredForbidden) {
    // This target is not the one the phone service was created with, so the phone itself refuses.
    // The refusal is a real response, and the link under the client stays open.
    const auto refused = Connect("F9EC7BC4-953C-11D2-984E-525400DC9E09");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->ResponseCode, 0xC3);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_NE(client->InnerConnection(), nullptr);

    const auto again = Connect();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CommandCode, 0x80);
    // The phone's refusal above was 0xC3; this code lacks the 0x80 bit. The second attempt on the
    // leftover link also drops that link, without a disconnect event because no session had been
    // established.
    EXPECT_EQ(again->ResponseCode, 0x43);
    EXPECT_FALSE(again->Body.has_value());
    EXPECT_EQ(client->InnerConnection(), nullptr);
    EXPECT_EQ(disconnects.Count(), 0);
}

TEST_F(UwpObexClientSimTest, ConnectingAConnectedClientTearsTheSessionDownOnce) {
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    // Connecting while connected gives no response and ends the running session. The count stays
    // at one event, and the next Connect starts afresh on a new link.
    EXPECT_EQ(Connect(), nullptr);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects.Count(), 1);
    // The client can connect again.
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(UwpObexClientSimTest, ThePhoneClosingTheLinkIsNoticedByTheNextProbe) {
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    // The probe task is taken while the session is up, so that it can still be awaited after the
    // session has gone.
    const auto probe = client->Connection()->ProbeTask();
    ASSERT_TRUE(probe.IsValid());
    // The probe's first delay is running.
    clock->WaitForTimers(1);
    clock->Advance(std::chrono::milliseconds(UwpObexClient::DISCONNECTION_DETECTION_INTERVAL));
    // Time is not advanced again after this, so the probe whose delay has just expired must notice
    // the closed link by itself.
    service->Stop();
    disconnects.WaitFor(1);
    Await(probe);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects.Count(), 1);
    EXPECT_EQ(Await(client->RequestAsync("", UwpObexRequest{0x83, {}, {}, {}, {}}, 0)), nullptr);
    // The request on the dead session is answered with null and must not report the same loss a
    // second time.
    EXPECT_EQ(disconnects.Count(), 1);
}

TEST_F(UwpObexClientSimTest, AnUnknownDeviceOrServiceFailsTheConnectWithoutAResponse) {
    // The two failures differ: no phone has the first address, while the second attempt reaches a
    // known phone that does not offer the service class.
    auto stranger = UwpObexClient::Create(0x112233445566ULL, factory, clock);
    EXPECT_EQ(Await(stranger->ConnectAsync(kMessageAccessClass, kMessageAccessTarget)), nullptr);
    EXPECT_EQ(Await(client->ConnectAsync("0000112f-0000-1000-8000-00805f9b34fb",
                                         kMessageAccessTarget)),
              nullptr);
    EXPECT_FALSE(client->IsConnected());
}

// The message-access service of a simulated phone, answered by openobex: the service hands
// its stream to an openobex server on a loopback TCP port.
class UwpObexClientOpenObexTest : public SimPhoneTest {
public:
    UwpObexClientOpenObexTest() {
        // Member initializers run before this body, so the peer already has its port. The port is
        // copied into the handler, which therefore does not refer to the peer.
        OfferMessageAccess([port = peer.Port()](std::shared_ptr<plat::net::IStreamSocket> socket) {
            plat::Detach(BridgeToTcp(std::move(socket), port));
        });
    }

    // Differs from the id the simulated phone service hands out, so the client must take it from
    // this peer's answer.
    static constexpr std::uint32_t kPeerConnectionId = 0x2A;
    ObexLib::Testing::OpenObexTcpPeer peer{
        {.getBody = getBody, .connectionId = kPeerConnectionId, .mtu = 1024}};
};

TEST_F(UwpObexClientOpenObexTest, ConnectsAndGetsAnObjectLargerThanThePeersPackets) {
    const auto connected = Connect();
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->ResponseCode, 0xA0);
    EXPECT_TRUE(client->IsConnected());
    ObexLib::Testing::OpenObexPeer* const openObex = Await(peer.Accepted());
    ASSERT_NE(openObex, nullptr);
    const auto target = plat::Guid::Parse(kMessageAccessTarget).ToBytes();
    EXPECT_EQ(openObex->ConnectTarget(), Bytes(target.begin(), target.end()));

    const auto got = Await(client->RequestAsync("telecom", UwpObexRequest{0x83, {}, {}, {}, {}}, 0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->ResponseCode, 0xA0);
    ASSERT_TRUE(got->Body.has_value());
    EXPECT_EQ(*got->Body, getBody);
    ASSERT_EQ(Await(client->RequestAsync("", UwpObexRequest{0x83, {}, {}, {}, {}}, 0))->ResponseCode,
              0xA0);

    const auto ids = openObex->ConnectionIds();
    // One entry for CONNECT and one for each of the two GETs. The first body spans several
    // packets, yet its continuations add no entries.
    ASSERT_EQ(ids.size(), 3U);
    EXPECT_EQ(ids[1], kPeerConnectionId);
    EXPECT_EQ(ids[2], kPeerConnectionId);
    EXPECT_EQ(disconnects.Count(), 0);
}

using ObexWrapper::Testing::MemoryRfcomm;

// CONNECT as the client sends it: maximum 0xFC00 and the message-access Target.
constexpr auto kConnectRequest =
    "80001A1000FC004600 13BB582B40420C11DBB0DE0800200C9A66";
// Accepted with Connection Id 5.
constexpr auto kConnectAccepted = "A0000C10000400CB00000005";
// A GET final with only the Connection Id.
constexpr auto kGetRequest = "830008CB00000005";
// Three bytes, just the opcode and the packet length: continuations are sent without the
// Connection Id that the first GET packet carries.
constexpr auto kGetContinuation = "830003";

// Puts the test in the phone's place. The client writes to one end of the link, and the test reads
// exact byte counts from the other end and sends hand-written packets back. The phone service of
// the base fixture still exists but is not reached by this client.
class UwpObexClientMemoryTest : public UwpObexClientSimTest {
public:
    explicit UwpObexClientMemoryTest(ContinuationLimits limits = {}) {
        UseRfcomm(std::make_shared<MemoryRfcomm>(link.local), limits);
    }

    plat::Task<UwpObexResponsePtr> StartConnect() {
        return client->ConnectAsync(kMessageAccessClass, kMessageAccessTarget);
    }
    // The connect is started without waiting, because the answer it needs comes from this same
    // thread a few lines later. The 26 bytes read are the length field 0x001A of the request. A
    // failed ASSERT leaves this helper only, and the calling test carries on.
    void ConnectOverLink() {
        auto connecting = StartConnect();
        EXPECT_EQ(ObexLib::Testing::ToHex(link.PeerReceives(26)),
                  ObexLib::Testing::ToHex(ObexLib::Testing::FromHex(kConnectRequest)));
        link.PeerSends(kConnectAccepted);
        ASSERT_EQ(Await(connecting)->ResponseCode, 0xA0);
    }
    plat::Task<UwpObexResponsePtr> StartGet(std::int32_t ms = 0) {
        return client->RequestAsync("", UwpObexRequest{0x83, {}, {}, {}, {}}, ms);
    }
    [[nodiscard]] int Lines(Brindlewave::UiCommon::level_enum level, std::string_view text) const {
        return ObexLib::Testing::CountLines(*log, level, text);
    }

    ObexLib::Testing::MemoryLink link;
};

TEST_F(UwpObexClientMemoryTest, FailuresKeepOrDropTheSessionByTheirKind) {
    using Brindlewave::UiCommon::level_enum;
    struct Case {
        const char* name;
        bool connectFirst;
        // Starts the operation and returns its task unfinished, so that peer can then act on the
        // other end while it is pending.
        std::function<plat::Task<UwpObexResponsePtr>(UwpObexClientMemoryTest&)> run;
        std::function<void(UwpObexClientMemoryTest&)> peer;
        std::optional<std::int32_t> response;  // none: a null response
        bool connectedAfter;
        int disconnectsAfter;
        level_enum level;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"a silent peer times out", true, [](auto& t) { return t.StartGet(50); },
         [](auto& t) { (void)t.link.PeerReceives(8); }, std::nullopt, true, 0, level_enum::warn,
         "got timeout exception - don't need to disconnect here."},
        {"a canceled request", true, [](auto& t) { return t.StartGet(); },
         [](auto& t) {
             (void)t.link.PeerReceives(8);
             // Disconnecting from this side while the GET waits cancels it. The session ends but
             // no event is counted, unlike the next case, where the peer closes the stream.
             t.client->Disconnect(false);
         },
         std::nullopt, false, 0, level_enum::warn, "we just cancelled a request"},
        {"the stream ends during a GET", true, [](auto& t) { return t.StartGet(); },
         [](auto& t) {
             (void)t.link.PeerReceives(8);
             t.link.peer->Close();
         },
         std::nullopt, false, 1, level_enum::err, "got a fatal exception: "},
        {"the stream ends during CONNECT", false, [](auto& t) { return t.StartConnect(); },
         [](auto& t) {
             (void)t.link.PeerReceives(26);
             // No session existed yet, so no event is counted. The peer has sent nothing, which
             // means the 0x43 answer is made by the client itself.
             t.link.peer->Close();
         },
         0x43, false, 0, level_enum::err, "need to disconnect calling."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UwpObexClientMemoryTest& t = *this;
        // The earlier case may have left its link closed or with a request unanswered, so each
        // case gets a new link and a new client on it.
        t.link = ObexLib::Testing::MemoryLink();
        t.UseRfcomm(std::make_shared<MemoryRfcomm>(t.link.local));
        // Taken after the old client has been shut down, so the difference below belongs to this
        // case alone.
        const int before = t.disconnects.Count();
        if (c.connectFirst) t.ConnectOverLink();
        auto running = c.run(t);
        c.peer(t);
        const auto response = Await(running);
        if (c.response) {
            ASSERT_NE(response, nullptr);
            EXPECT_EQ(response->CommandCode, 0x80);
            EXPECT_EQ(response->ResponseCode, *c.response);
        } else {
            EXPECT_EQ(response, nullptr);
        }
        EXPECT_EQ(t.client->IsConnected(), c.connectedAfter);
        EXPECT_EQ(t.disconnects.Count() - before, c.disconnectsAfter);
        // The log covers all cases so far, hence a minimum rather than an exact count.
        EXPECT_GE(t.Lines(c.level, c.line), 1);
    }
}

TEST_F(UwpObexClientMemoryTest, AFailedSocketConnectClosesTheSocket) {
    link.local->FailNextConnect(static_cast<std::int32_t>(0x8007274D));
    // When the socket cannot connect at all there is no response, in contrast to a stream that
    // ends during CONNECT, which is answered with 0x43.
    EXPECT_EQ(Await(StartConnect()), nullptr);
    EXPECT_TRUE(link.local->IsClosed());
    EXPECT_EQ(client->InnerConnection(), nullptr);
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(UwpObexClientMemoryTest, RequestHeadersGoInTheirOrderAndBadOnesFailTheRequest) {
    ConnectOverLink();
    // The headers are added as byte, integer and binary sequence, but they are sent as binary
    // sequence, integer and byte, after the Connection Id and the Name. The packet is 3 + 5 + 7 +
    // 7 + 5 + 2 = 29 bytes, or 0x1D.
    UwpObexRequest put;
    put.OpCode = 0x82;
    put.ByteHeaders.push_back({0x97, 1});
    put.IntegerHeaders.push_back({0xC3, 4});
    put.BinarySequenceHeaders.push_back({0x49, Bytes{1, 2, 3, 4}});
    auto putting = client->RequestAsync("a", put, 0);
    // Connection Id, Name "a", End-of-Body, Length, then the 1-byte header.
    EXPECT_EQ(ObexLib::Testing::ToHex(link.PeerReceives(29)),
              ObexLib::Testing::ToHex(ObexLib::Testing::FromHex(
                  "82001D CB00000005 0100070061 0000 490007 01020304 C300000004 9701")));
    link.PeerSends("A00003");
    const auto done = Await(putting);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->ResponseCode, 0xA0);
    EXPECT_FALSE(done->Body.has_value());

    // One header has no data; the other uses 0x01, the id that the Name text carries in the packet
    // above, for a byte sequence. The peer neither reads nor answers here, so each null must come
    // from the client's own check.
    for (const auto& bad : {UwpBinarySequenceObexHeader{0x49, std::nullopt},
                            UwpBinarySequenceObexHeader{0x01, Bytes{1}}}) {
        UwpObexRequest request;
        request.OpCode = 0x82;
        request.BinarySequenceHeaders.push_back(bad);
        EXPECT_EQ(Await(client->RequestAsync("", request, 0)), nullptr);
    }
    EXPECT_GE(Lines(Brindlewave::UiCommon::level_enum::err, "no header data"), 1);
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(UwpObexClientMemoryTest, RequestsBeforeConnectAreRefusedWithTheirReason) {
    EXPECT_EQ(Await(StartGet()), nullptr);
    EXPECT_EQ(Await(client->SetPath(std::nullopt, true)), nullptr);
    // Both the GET and the path change are refused before anything is sent, and each logs the
    // reason once.
    EXPECT_EQ(Lines(Brindlewave::UiCommon::level_enum::err,
                    "no, init, connected: False client: "),
              2);
}

TEST_F(UwpObexClientMemoryTest, AResponseWithoutConnectionIdLeavesTheInvalidIdInLaterRequests) {
    auto connecting = StartConnect();
    (void)link.PeerReceives(26);
    // The answer is 7 bytes long, which leaves no room for any header after the fixed CONNECT
    // fields. The client accepts the session anyway and sends FFFFFFFF as its id.
    link.PeerSends("A0000710000400");
    ASSERT_EQ(Await(connecting)->ResponseCode, 0xA0);
    auto getting = StartGet();
    EXPECT_EQ(ObexLib::Testing::ToHex(link.PeerReceives(8)), "830008CBFFFFFFFF");
    // Bodies of every CONTINUE packet arrive in order in one Body, with Name and parameters.
    link.PeerSends("900009 480006 010203");
    EXPECT_EQ(ObexLib::Testing::ToHex(link.PeerReceives(3)), kGetContinuation);
    // The length 0x19 is 25: 3 for the packet start, then headers of 4, 5, 7 and 6 bytes. The
    // bodies 1 2 3 from the first packet, 4, and the final 5 6 are joined into one.
    link.PeerSends("A00019 480004 04 490005 0506 01000700610000 4C0006 010102");
    const auto got = Await(getting);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Body, (Bytes{1, 2, 3, 4, 5, 6}));
    // The Name keeps its big-endian byte order and loses its two-byte terminator: 00 61 00 00
    // arrives as 0, 'a'.
    EXPECT_EQ(got->Name, (Bytes{0, 'a'}));
    EXPECT_EQ(got->AppParams, (Bytes{1, 1, 2}));
}

class UwpObexClientCapTest : public UwpObexClientMemoryTest {
protected:
    UwpObexClientCapTest() : UwpObexClientMemoryTest(ContinuationLimits{16, 4}) {}
};

// With limits of 16 body bytes and 4 continuations, four empty CONTINUE answers are accepted and
// the fifth brings the ABORT. With 5 body bytes in each, the totals are 5, 10, 15 and 20, so the
// fourth goes over 16 while the number of continuations is still within its limit.
TEST_F(UwpObexClientCapTest, APeerThatNeverStopsContinuingIsAbortedAndTheSessionDropped) {
    struct Case {
        const char* name;
        const char* continueResponse;
        int continues;  // CONTINUE responses before the ABORT
    };
    const std::vector<Case> cases = {
        {"too many continuations", "900003", 5},
        {"too large a body", "90000B 480008 0102030405", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link = ObexLib::Testing::MemoryLink();
        // The limits are given again because a call without them would build the new client with
        // the default ones.
        UseRfcomm(std::make_shared<MemoryRfcomm>(link.local), ContinuationLimits{16, 4});
        const int before = disconnects.Count();
        ConnectOverLink();
        auto getting = StartGet();
        (void)link.PeerReceives(8);
        for (int i = 0; i < c.continues; ++i) {
            link.PeerSends(c.continueResponse);
            EXPECT_EQ(ObexLib::Testing::ToHex(link.PeerReceives(3)),
                      i + 1 < c.continues ? kGetContinuation : "FF0003");
        }
        // The peer never answers the ABORT, and the request must still finish.
        EXPECT_EQ(Await(getting), nullptr);
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(disconnects.Count() - before, 1);
    }
}

// The probe reads from the stream while the connection is idle, so bytes can be taken before
// anyone asks for them. Each case lets some probes run, then splits the six bytes over two reads.
// For 2 pending and 4 read, the first read has to join the read-ahead with the stream; for 2 and
// 1, part of the read-ahead is left for the second.
TEST(ObexClientConnectionProxyTest, ReadAheadBytesComeFirstAndEveryReadIsExact) {
    struct Case {
        std::size_t pending;
        std::uint32_t length;
    };
    for (const auto& c : {Case{0, 3}, Case{1, 1}, Case{2, 1}, Case{2, 4}, Case{3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.pending << " pending, " << c.length << " read");
        ObexLib::Testing::MemoryLink link;
        auto clock = std::make_shared<WatchedClock>();
        auto proxy = ObexConnections::ObexClientConnectionProxy::Create(
            link.ClientConnection(), std::chrono::milliseconds(500), clock);
        Await(proxy->EnsureInitAsync());
        link.PeerSends("010203040506");
        for (std::size_t i = 0; i < c.pending; ++i) {
            // Timers are counted from the start, so the wait is for the delay of probe i to exist.
            // Advancing sooner would move time with nothing to expire, and a probe would be
            // missed.
            clock->WaitForTimers(i + 1);
            clock->Advance(std::chrono::milliseconds(500));
        }
        // The probe's next delay starts only after its read went into the read-ahead.
        clock->WaitForTimers(c.pending + 1);
        const auto first = Await(proxy->ReadAsync(c.length));
        const auto rest = Await(proxy->ReadAsync(6 - c.length));
        Bytes all = first;
        all.insert(all.end(), rest.begin(), rest.end());
        EXPECT_EQ(first.size(), c.length);
        EXPECT_EQ(all, (Bytes{1, 2, 3, 4, 5, 6}));
        // Disposing ends the probe, and awaiting its task makes sure it has finished before the
        // link and the clock go out of scope.
        proxy->Dispose();
        Await(proxy->ProbeTask());
    }
}

// The core's host roles over the client: each request completes once through its function,
// from the client's threads, with the reply or none.
class CoreHostReplies {
public:
    // Each call adds a future, so the index for Wait is the order of the calls. The promise is
    // shared because it cannot be copied, while the returned function can then be. Completing the
    // same reply twice would throw from set_value.
    plat::corepwa::host::Reply Next() {
        auto promise =
            std::make_shared<std::promise<std::optional<plat::corepwa::host::ObexResponse>>>();
        futures_.push_back(promise->get_future());
        return [promise](std::optional<plat::corepwa::host::ObexResponse> reply) {
            promise->set_value(std::move(reply));
        };
    }
    // Each index can be waited for once, since get leaves its future without a value.
    std::optional<plat::corepwa::host::ObexResponse> Wait(std::size_t index) {
        EXPECT_EQ(futures_.at(index).wait_for(kDeadline), std::future_status::ready);
        return futures_.at(index).get();
    }

private:
    std::vector<std::future<std::optional<plat::corepwa::host::ObexResponse>>> futures_;
};

TEST_F(UwpObexClientSimTest, TheCoreHostClientCompletesThroughItsFunctions) {
    CoreObexClientSession session(client);
    RaiseCounter lost;
    session.OnDisconnected([&] { lost.Hit(); });
    CoreHostReplies replies;
    session.Connect(kMessageAccessClass, kMessageAccessTarget, replies.Next());
    const auto connected = replies.Wait(0);
    ASSERT_TRUE(connected.has_value());
    EXPECT_EQ(connected->ResponseCode, 0xA0);
    EXPECT_TRUE(session.IsConnected());

    plat::corepwa::host::ObexRequest get;
    get.OpCode = 0x83;
    get.BinarySequenceHeaders.push_back({0x42, Bytes{'x', '-', 'b', 't', '/', 'M', 'A', 'P', 0}});
    // The caller supplies a value for 0xCB, the Connection Id header, that is not the id the phone
    // assigned. The GET must succeed all the same.
    get.IntegerHeaders.push_back({0xCB, 7});
    session.Request("inbox", get, 30000, replies.Next());
    const auto got = replies.Wait(1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->CommandCode, 0x83);
    EXPECT_EQ(got->Body, std::optional<Bytes>(getBody));
    session.SetPath(std::string("telecom"), false, replies.Next());
    ASSERT_TRUE(replies.Wait(2).has_value());
    EXPECT_EQ(service->Operations().back().name, std::optional<std::string>("telecom"));

    // With true the disconnect is announced to the handler; the fixtures pass false to end a
    // session quietly.
    session.Disconnect(true);
    lost.WaitFor(1);
    EXPECT_FALSE(session.IsConnected());
    session.Request("inbox", get, 0, replies.Next());
    // A request on a closed session still calls its function, with no value, so the caller is not
    // left waiting.
    EXPECT_FALSE(replies.Wait(3).has_value()) << "no reply once the session is down";
}

TEST_F(UwpObexClientSimTest, RegisteringTheHostGivesTheCoreItsSessions) {
    EXPECT_EQ(plat::corepwa::host::NewObexClientSession(kPhoneAddress), nullptr);
    struct Unregister {
        // The host registration is global to the process. This guard removes it even when an
        // ASSERT returns early, so that no later test finds a host built on this fixture's factory
        // and clock.
        ~Unregister() { plat::corepwa::host::RegisterObexHost({}); }
    } unregister;
    RegisterCoreObexHost(factory, clock);
    auto session = plat::corepwa::host::NewObexClientSession(kPhoneAddress);
    ASSERT_NE(session, nullptr);
    CoreHostReplies replies;
    session->Connect(kMessageAccessClass, kMessageAccessTarget, replies.Next());
    const auto connected = replies.Wait(0);
    ASSERT_TRUE(connected.has_value());
    EXPECT_EQ(connected->ResponseCode, 0xA0);
    session->Disconnect(false);
    EXPECT_NE(plat::corepwa::host::NewObexServerSession(), nullptr);
    plat::corepwa::host::RegisterObexHost({});
    EXPECT_EQ(plat::corepwa::host::NewObexServerSession(), nullptr) << "an empty host unregisters";
}

}  // namespace
}  // namespace ObexWrapper::Testing
