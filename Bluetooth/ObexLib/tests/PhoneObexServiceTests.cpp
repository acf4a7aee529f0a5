#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexLib/Testing/PhoneObexService.h"

#include <future>

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using CliSrv::Client::ObexClient;
using Headers::UtilityIntermediate::TlvList;
using Packets::HeaderList;
using Packets::ObexRequest;
using Packets::ObexResponse;
using Packets::ObexResponseCode;
using Packets::ObexSetPathRequestFlags;

const plat::Guid kMapTarget = plat::Guid::Parse("bb582b40-420c-11db-b0de-0800200c9a66");
const plat::Guid kPhonebookTarget = plat::Guid::Parse("796135f0-f0c5-11d8-0966-0800200c9a66");
constexpr std::uint32_t kConnectionId = 0x1234;

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

Bytes BodyOf(const ObexResponse& response) {
    Bytes body;
    for (const auto& header : response.FindAllHeaders<Headers::Base::ObexByteSequenceHeader>()) {
        if (header->Id() == Headers::Base::ObexHeaderId::BODY_HEADER ||
            header->Id() == Headers::Base::ObexHeaderId::END_OF_BODY_HEADER) {
            body.insert(body.end(), header->Value()->begin(), header->Value()->end());
        }
    }
    return body;
}

template <typename Request>
std::shared_ptr<Request> MakeRequest(HeaderList headers) {
    auto request = std::make_shared<Request>();
    request->SetHeaders(std::move(headers));
    return request;
}

HeaderList WithConnectionId(HeaderList rest, std::uint32_t id = kConnectionId) {
    rest.insert(rest.begin(), std::make_shared<Headers::ObexConnectionIdHeader>(id));
    return rest;
}

// A client over an in-memory link whose other end the phone's service serves.
struct PhoneLink {
    explicit PhoneLink(PhoneObexServiceOptions options) {
        service = PhoneObexService::Create(std::move(options),
                                           [this](const PhoneObexRequest& r) { return answer(r); });
        serving = service->Serve(link.peer);
    }
    ~PhoneLink() {
        client->Dispose();
        // The phone's session ends once the stream closed.
        Await(serving);
    }

    std::shared_ptr<ObexResponse> Send(std::shared_ptr<ObexRequest> request) const {
        return Await(client->RequestAsync(std::move(request)));
    }

    std::shared_ptr<Packets::ObexConnectResponse> Connect(std::optional<plat::Guid> target,
                                                          std::int32_t maxPacketSize = 0xFC00) {
        auto request = std::make_shared<Packets::ObexConnectRequest>();
        request->SetMaximumObexPacketSize(maxPacketSize);
        if (target) {
            request->AddHeader(std::make_shared<Headers::ObexTargetHeader>(*target));
        }
        auto response = std::dynamic_pointer_cast<Packets::ObexConnectResponse>(Send(request));
        EXPECT_TRUE(response);
        return response;
    }

    // A GET followed through its CONTINUE packets, as a client collects a listing; each
    // response packet must fit in `limit`.
    std::pair<std::shared_ptr<ObexResponse>, Bytes> GetAll(HeaderList headers, std::size_t limit) {
        Bytes body;
        auto response = Send(MakeRequest<Packets::ObexGetFinalRequest>(std::move(headers)));
        for (;;) {
            EXPECT_LE(response->RawData().size(), limit);
            const auto part = BodyOf(*response);
            body.insert(body.end(), part.begin(), part.end());
            if (response->ResponseCode() != Packets::Final(ObexResponseCode::CONTINUE)) {
                return {response, body};
            }
            response = Send(std::make_shared<Packets::ObexGetFinalRequest>());
        }
    }

    MemoryLink link;
    std::function<PhoneObexReply(const PhoneObexRequest&)> answer = [](const PhoneObexRequest&) {
        return PhoneObexReply{};
    };
    std::shared_ptr<PhoneObexService> service;
    plat::Task<void> serving;
    std::shared_ptr<ObexClient> client = ObexClient::Create(link.ClientConnection());
};

void ExpectOnlyOperation(const PhoneObexService& service, PhoneObexOperation kind,
                         const std::string& type, const std::string& name, const TlvList& params) {
    const auto operations = service.Operations();
    ASSERT_EQ(operations.size(), 1U);
    EXPECT_EQ(operations[0].operation, kind);
    EXPECT_EQ(operations[0].type, type);
    EXPECT_EQ(operations[0].name, name);
    EXPECT_EQ(operations[0].appParameters, params);
}

PhoneObexServiceOptions MapOptions(std::uint16_t maxPacketSize = 0xFFFF) {
    return PhoneObexServiceOptions{kMapTarget, kConnectionId, maxPacketSize};
}

TEST(PhoneObexService, ConnectsToTheMapTargetAndSendsAListingOverContinuePackets) {
    PhoneLink phone(MapOptions(0x2000));
    const auto listing = Pattern(1000);
    phone.answer = [&](const PhoneObexRequest&) {
        return PhoneObexReply{
            ObexResponseCode::OK,
            {std::make_shared<Headers::ObexApplicationParametersHeader>(TlvList{{0x0D, {0x01}}})},
            listing};
    };

    const auto connected = phone.Connect(kMapTarget, 255);
    EXPECT_EQ(connected->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    EXPECT_EQ(connected->MaximumObexPacketSize(), 0x2000);
    ASSERT_TRUE(connected->FindHeader<Headers::ObexConnectionIdHeader>());
    EXPECT_EQ(connected->FindHeader<Headers::ObexConnectionIdHeader>()->Value(), kConnectionId);
    ASSERT_TRUE(connected->FindHeader<Headers::ObexWhoHeader>());
    EXPECT_EQ(connected->FindHeader<Headers::ObexWhoHeader>()->Value(), kMapTarget);

    const TlvList maxListCount{{0x01, {0x00, 0x0A}}};
    const auto [last, body] = phone.GetAll(
        WithConnectionId(
            {std::make_shared<Headers::ObexTypeHeader>("x-bt/MAP-msg-listing"),
             std::make_shared<Headers::ObexNameHeader>("inbox"),
             std::make_shared<Headers::ObexApplicationParametersHeader>(maxListCount)}),
        255);
    EXPECT_EQ(last->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    EXPECT_EQ(body, listing);

    // The handler saw the operation once, whatever the number of packets.
    ExpectOnlyOperation(*phone.service, PhoneObexOperation::Get, "x-bt/MAP-msg-listing", "inbox",
                        maxListCount);

    const auto exchanges = phone.service->Exchanges();
    ASSERT_GE(exchanges.size(), 1U + 1000 / 255 + 1);
    EXPECT_EQ(exchanges.front().request->OpCode(), Packets::ObexConnectRequest::OP_CODE);
    for (std::size_t i = 1; i + 1 < exchanges.size(); ++i) {
        EXPECT_EQ(exchanges[i].answer, Packets::Final(ObexResponseCode::CONTINUE)) << i;
    }
    EXPECT_EQ(exchanges.back().answer, Packets::Final(ObexResponseCode::OK));
}

TEST(PhoneObexService, APutReachesTheHandlerOnceWithItsWholeBody) {
    PhoneLink phone(MapOptions());
    phone.answer = [](const PhoneObexRequest&) {
        return PhoneObexReply{
            ObexResponseCode::OK, {std::make_shared<Headers::ObexNameHeader>("20000100001")}, {}};
    };
    (void)phone.Connect(kMapTarget);
    const auto first = Pattern(300);
    const auto rest = Bytes{'E', 'N', 'D'};
    const TlvList charset{{0x14, {0x01}}};
    const auto continued = phone.Send(MakeRequest<Packets::ObexPutRequest>(
        WithConnectionId({std::make_shared<Headers::ObexTypeHeader>("x-bt/message"),
                          std::make_shared<Headers::ObexNameHeader>("outbox"),
                          std::make_shared<Headers::ObexApplicationParametersHeader>(charset),
                          std::make_shared<Headers::ObexBodyHeader>(first)})));
    EXPECT_EQ(continued->ResponseCode(), Packets::Final(ObexResponseCode::CONTINUE));
    EXPECT_TRUE(phone.service->Operations().empty());

    const auto done = phone.Send(MakeRequest<Packets::ObexPutFinalRequest>(
        {std::make_shared<Headers::ObexEndOfBodyHeader>(rest)}));
    EXPECT_EQ(done->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    ASSERT_TRUE(done->FindHeader<Headers::ObexNameHeader>());
    EXPECT_EQ(done->FindHeader<Headers::ObexNameHeader>()->Value(), "20000100001");

    ExpectOnlyOperation(*phone.service, PhoneObexOperation::Put, "x-bt/message", "outbox", charset);
    const auto operations = phone.service->Operations();
    auto whole = first;
    whole.insert(whole.end(), rest.begin(), rest.end());
    EXPECT_EQ(operations[0].body, whole);
    EXPECT_EQ(operations[0].headers.size(), 6U);
}

TEST(PhoneObexService, SetPathPassesFlagsAndNameAndAnswersTheHandlersCode) {
    const struct {
        ObexSetPathRequestFlags flags;
        std::optional<std::string> name;
        ObexResponseCode code;
    } cases[] = {
        {ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS, "telecom", ObexResponseCode::OK},
        {ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS, "", ObexResponseCode::OK},
        {ObexSetPathRequestFlags::UP_ONE_LEVEL | ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS,
         std::nullopt, ObexResponseCode::OK},
        {ObexSetPathRequestFlags::DONT_CREATE_NEW_FOLDERS, "missing", ObexResponseCode::NOT_FOUND},
    };
    PhoneLink phone(MapOptions());
    phone.answer = [](const PhoneObexRequest& request) {
        return PhoneObexReply{
            request.name == "missing" ? ObexResponseCode::NOT_FOUND : ObexResponseCode::OK, {}, {}};
    };
    (void)phone.Connect(kMapTarget);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name.value_or("<no name>"));
        HeaderList headers;
        if (c.name) {
            headers.push_back(std::make_shared<Headers::ObexNameHeader>(*c.name));
        }
        auto request = MakeRequest<Packets::ObexSetPathRequest>(WithConnectionId(headers));
        request->SetFlags(c.flags);
        EXPECT_EQ(phone.Send(request)->ResponseCode(), Packets::Final(c.code));
        const auto operations = phone.service->Operations();
        ASSERT_EQ(operations.size(), i + 1);
        EXPECT_EQ(operations[i].operation, PhoneObexOperation::SetPath);
        EXPECT_EQ(operations[i].setPathFlags, c.flags);
        EXPECT_EQ(operations[i].name, c.name);
    }
}

TEST(PhoneObexService, RequestsOutsideTheConnectionAreRefusedBeforeTheHandler) {
    const struct {
        const char* what;
        std::optional<plat::Guid> target;
        ObexResponseCode connectAnswer;
        std::optional<std::uint32_t> connectionId;
    } cases[] = {
        {"no target", std::nullopt, ObexResponseCode::FORBIDDEN, kConnectionId},
        {"the phonebook target", kPhonebookTarget, ObexResponseCode::FORBIDDEN, kConnectionId},
        {"no connection id", kMapTarget, ObexResponseCode::OK, std::nullopt},
        {"another connection id", kMapTarget, ObexResponseCode::OK, kConnectionId + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhoneLink phone(MapOptions());
        const auto connected = phone.Connect(c.target);
        EXPECT_EQ(connected->ResponseCode(), Packets::Final(c.connectAnswer));
        EXPECT_EQ(connected->FindHeader<Headers::ObexConnectionIdHeader>() != nullptr,
                  c.connectAnswer == ObexResponseCode::OK);

        HeaderList headers{std::make_shared<Headers::ObexTypeHeader>("x-bt/MAP-msg-listing")};
        if (c.connectionId) {
            headers = WithConnectionId(headers, *c.connectionId);
        }
        const auto refused = phone.Send(MakeRequest<Packets::ObexGetFinalRequest>(headers));
        EXPECT_EQ(refused->ResponseCode(), Packets::Final(ObexResponseCode::SERVICE_UNAVAILABLE));
        EXPECT_TRUE(phone.service->Operations().empty());
    }
}

TEST(PhoneObexService, ThePeerClosingMidTransferEndsTheSessionCleanly) {
    const struct {
        const char* what;
        bool put;
        bool phoneStops;
    } cases[] = {
        {"client closes during a GET reply", false, false},
        {"client closes during a PUT", true, false},
        {"phone stops during a GET reply", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhoneLink phone(MapOptions());
        phone.answer = [](const PhoneObexRequest&) {
            return PhoneObexReply{ObexResponseCode::OK, {}, Pattern(5000)};
        };
        (void)phone.Connect(kMapTarget, 1024);
        const auto started =
            c.put ? phone.Send(MakeRequest<Packets::ObexPutRequest>(WithConnectionId(
                        {std::make_shared<Headers::ObexBodyHeader>(Pattern(500))})))
                  : phone.Send(MakeRequest<Packets::ObexGetFinalRequest>(WithConnectionId({})));
        EXPECT_EQ(started->ResponseCode(), Packets::Final(ObexResponseCode::CONTINUE));
        if (c.phoneStops) {
            phone.service->Stop();
        } else {
            phone.client->Dispose();
        }
        Await(phone.serving);
        EXPECT_EQ(phone.service->Operations().size(), c.put ? 0U : 1U);
        // Nothing is served once the stream is gone.
        EXPECT_EQ(phone.service->Exchanges().size(), 2U);
        EXPECT_TRUE(phone.link.peer->IsClosed());
    }
}

TEST(PhoneObexService, AbortDropsTheRestOfAReplyAndAFailingHandlerGetsAnErrorAnswer) {
    PhoneLink phone(MapOptions());
    phone.answer = [](const PhoneObexRequest& request) {
        if (request.type == "x-bt/MAP-msg-listing") {
            return PhoneObexReply{ObexResponseCode::OK, {}, Pattern(1000)};
        }
        throw std::runtime_error("no such fixture");
    };
    (void)phone.Connect(kMapTarget, 255);
    const auto listing = [] {
        return MakeRequest<Packets::ObexGetFinalRequest>(
            WithConnectionId({std::make_shared<Headers::ObexTypeHeader>("x-bt/MAP-msg-listing")}));
    };
    EXPECT_EQ(phone.Send(listing())->ResponseCode(), Packets::Final(ObexResponseCode::CONTINUE));
    EXPECT_EQ(phone.Send(std::make_shared<Packets::ObexAbortRequest>())->ResponseCode(),
              Packets::Final(ObexResponseCode::OK));
    // A bare continuation is now a new GET without its Connection Id.
    EXPECT_EQ(phone.Send(std::make_shared<Packets::ObexGetFinalRequest>())->ResponseCode(),
              Packets::Final(ObexResponseCode::SERVICE_UNAVAILABLE));

    const auto failed = phone.Send(MakeRequest<Packets::ObexGetFinalRequest>(
        WithConnectionId({std::make_shared<Headers::ObexTypeHeader>("x-bt/message")})));
    EXPECT_EQ(failed->ResponseCode(), Packets::Final(ObexResponseCode::INTERNAL_SERVER_ERROR));
    // The session goes on.
    const auto [last, body] = phone.GetAll({listing()->Headers()}, 255);
    EXPECT_EQ(last->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    EXPECT_EQ(body, Pattern(1000));
}

// A stream accepted on the loopback RFCOMM stand-in, as a simulated phone's service accepts
// it: real sockets, reads completing on the socket layer's thread, bodies over 64 KiB.
TEST(PhoneObexService, ServesAStreamAcceptedOnLoopbackRfcomm) {
    const auto serviceId = plat::bluetooth::RfcommServiceId::FromShortId(0x1132);
    const auto rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    const auto message = Pattern(150'000);
    const auto service = PhoneObexService::Create(MapOptions(), [&](const PhoneObexRequest&) {
        return PhoneObexReply{ObexResponseCode::OK, {}, message};
    });
    std::promise<plat::Task<void>> serving;
    const auto provider = Await(rfcomm->CreateServiceProviderAsync(serviceId));
    const auto listener = rfcomm->CreateListener();
    const auto token =
        listener->ConnectionReceived().Add([&](std::shared_ptr<plat::net::IStreamSocket> phoneEnd) {
            serving.set_value(service->Serve(std::move(phoneEnd)));
        });
    Await(listener->BindServiceNameAsync(
        serviceId.AsString(),
        plat::net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication));
    provider->StartAdvertising(listener);

    const auto client = ObexClient::Create(CliSrv::Client::ObexClientConnection::Create(
        rfcomm->CreateSocket(), rfcomm->DeviceServiceFor(serviceId)));
    auto connect = std::make_shared<Packets::ObexConnectRequest>();
    connect->SetMaximumObexPacketSize(0xFC00);
    connect->AddHeader(std::make_shared<Headers::ObexTargetHeader>(kMapTarget));
    EXPECT_EQ(Await(client->RequestAsync(connect))->ResponseCode(),
              Packets::Final(ObexResponseCode::OK));

    Bytes body;
    std::shared_ptr<ObexRequest> next = MakeRequest<Packets::ObexGetFinalRequest>(
        WithConnectionId({std::make_shared<Headers::ObexTypeHeader>("x-bt/message")}));
    int packets = 0;
    for (;;) {
        const auto response = Await(client->RequestAsync(next));
        ++packets;
        const auto part = BodyOf(*response);
        body.insert(body.end(), part.begin(), part.end());
        if (response->ResponseCode() != Packets::Final(ObexResponseCode::CONTINUE)) {
            EXPECT_EQ(response->ResponseCode(), Packets::Final(ObexResponseCode::OK));
            break;
        }
        next = std::make_shared<Packets::ObexGetFinalRequest>();
    }
    EXPECT_EQ(body, message);
    EXPECT_EQ(packets, 3);

    client->Dispose();
    auto accepted = serving.get_future();
    ASSERT_EQ(accepted.wait_for(kDeadline), std::future_status::ready);
    Await(accepted.get());
    listener->ConnectionReceived().Remove(token);
    listener->Close();
    provider->StopAdvertising();
}

// A service configured below OBEX's minimum packet size sends replies at the minimum rather
// than packets too small to carry any body.
TEST(PhoneObexService, APacketSizeBelowTheMinimumStillCarriesTheReply) {
    PhoneLink phone(MapOptions(6));
    phone.answer = [](const PhoneObexRequest&) {
        return PhoneObexReply{ObexResponseCode::OK, {}, Pattern(300)};
    };
    EXPECT_EQ(phone.Connect(kMapTarget)->MaximumObexPacketSize(), 6);
    const auto [last, body] = phone.GetAll(WithConnectionId({}), 255);
    EXPECT_EQ(last->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    EXPECT_EQ(body, Pattern(300));
    EXPECT_EQ(phone.service->Exchanges().size(), 3U);
}

}  // namespace
}  // namespace ObexLib
