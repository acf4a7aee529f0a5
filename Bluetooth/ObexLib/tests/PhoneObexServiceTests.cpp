#include <gtest/gtest.h>

#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/CliSrv/Client/ObexClientConnection.h"
#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexTextHeaders.h"
#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Testing/PhoneObexService.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/net/AsioSockets.h"

namespace ObexLib::Testing {
namespace {

using namespace Packets;
using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::RfcommServiceId;
namespace sim = plat::bluetooth::sim;

// The message access service's OBEX target.
const plat::Guid kMapTarget = plat::Guid::Parse("bb582b40-420c-11db-b0de-0800200c9a66");

class PhoneObex : public ::testing::Test {
protected:
    PhoneObex() {
        sim::SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop->Context();
        platform = sim::SimBluetoothPlatform::Create(options);
        sim::SimPhoneConfig config;
        config.ClassicAddress = 0xA4C3F0112233ULL;
        config.LeAddress = 0x5D2E11445566ULL;
        phone = platform->AddPhone(config);
    }
    ~PhoneObex() override { (void)loop->ShutdownGracefully().WaitFor(kDeadline); }

    // The phone's service as the PC finds it through an uncached SDP query.
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> FindService(const RfcommServiceId& id) {
        auto device = Await(
            platform->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
        auto result = Await(device->GetRfcommServicesForIdAsync(id, BluetoothCacheMode::Uncached));
        EXPECT_EQ(result->Services.size(), 1U);
        return result->Services.empty() ? nullptr : result->Services.front();
    }

    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("phone-obex");
    std::shared_ptr<sim::SimBluetoothPlatform> platform;
    std::shared_ptr<sim::SimPhone> phone;
};

TEST_F(PhoneObex, ConnectWithTheTargetThenGetAnswersFromTheHandler) {
    const auto mas = RfcommServiceId::FromShortId(sim::PhoneServices::MessageAccessServer);
    auto service = Await(
        PhoneObexService::StartAsync(phone, mas, kMapTarget, [](const PhoneObexRequest& request) {
            PhoneObexAnswer answer;
            if (request.Type == "x-bt/MAP-msg-listing") {
                const std::string listing = "<MAP-msg-listing version=\"1.0\"/>";
                answer.Body.assign(listing.begin(), listing.end());
            } else {
                answer.Code = Final(ObexResponseCode::NOT_FOUND);
            }
            return answer;
        }));
    auto client = CliSrv::Client::ObexClient::Create(CliSrv::Client::ObexClientConnection::Create(
        plat::net::CreateTcpStreamSocket(), FindService(mas)));

    auto connect = std::make_shared<ObexConnectRequest>();
    connect->AddHeader(std::make_shared<Headers::ObexTargetHeader>(kMapTarget));
    const auto connected = Await(client->RequestAsync(connect));
    EXPECT_EQ(connected->ResponseCode(), Final(ObexResponseCode::OK));
    const auto id = connected->FindHeader<Headers::ObexConnectionIdHeader>();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Value(), PhoneObexService::kFirstConnectionId);

    auto get = std::make_shared<ObexGetFinalRequest>();
    get->AddHeader(std::make_shared<Headers::ObexConnectionIdHeader>(id->Value()));
    get->AddHeader(std::make_shared<Headers::ObexTypeHeader>("x-bt/MAP-msg-listing"));
    get->AddHeader(std::make_shared<Headers::ObexApplicationParametersHeader>(
        Headers::UtilityIntermediate::TlvList{{0x01, {0x00, 0x0A}}}));
    const auto listing = Await(client->RequestAsync(get));
    EXPECT_EQ(listing->ResponseCode(), Final(ObexResponseCode::OK));
    const auto body = listing->FindHeader<Headers::ObexEndOfBodyHeader>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body->Value()->begin(), body->Value()->end()),
              "<MAP-msg-listing version=\"1.0\"/>");

    auto other = std::make_shared<ObexGetFinalRequest>();
    other->AddHeader(std::make_shared<Headers::ObexTypeHeader>("x-bt/unknown"));
    EXPECT_EQ(Await(client->RequestAsync(other))->ResponseCode(),
              Final(ObexResponseCode::NOT_FOUND));

    const auto requests = service->Requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].OpCode, ObexConnectRequest::OP_CODE);
    EXPECT_EQ(requests[1].Type, "x-bt/MAP-msg-listing");
    EXPECT_EQ(requests[1].ApplicationParameters, (Bytes{0x01, 0x02, 0x00, 0x0A}));
    client->Dispose();
}

TEST_F(PhoneObex, ALongBodyComesInContinueResponsesWithinTheClientsPacketSize) {
    const auto pse = RfcommServiceId::FromShortId(sim::PhoneServices::PhonebookServer);
    Bytes phonebook(1000);
    for (std::size_t i = 0; i < phonebook.size(); ++i) {
        phonebook[i] = static_cast<std::uint8_t>(i);
    }
    auto service = Await(PhoneObexService::StartAsync(phone, pse, std::nullopt,
                                                      [phonebook](const PhoneObexRequest&) {
                                                          PhoneObexAnswer answer;
                                                          answer.Body = phonebook;
                                                          return answer;
                                                      }));
    auto client = CliSrv::Client::ObexClient::Create(CliSrv::Client::ObexClientConnection::Create(
        plat::net::CreateTcpStreamSocket(), FindService(pse)));
    auto connect = std::make_shared<ObexConnectRequest>();
    connect->SetMaximumObexPacketSize(300);
    ASSERT_EQ(Await(client->RequestAsync(connect))->ResponseCode(), Final(ObexResponseCode::OK));

    Bytes received;
    int responses = 0;
    for (;;) {
        auto get = std::make_shared<ObexGetFinalRequest>();
        get->AddHeader(std::make_shared<Headers::ObexTypeHeader>("x-bt/phonebook"));
        const auto response = Await(client->RequestAsync(get));
        ++responses;
        EXPECT_LE(response->GetRawData().size(), 300U);
        for (const auto& body : response->FindAllHeaders<Headers::Base::ObexByteSequenceHeader>()) {
            if (body->Value()) {
                received.insert(received.end(), body->Value()->begin(), body->Value()->end());
            }
        }
        if (response->ResponseCode() != Final(ObexResponseCode::CONTINUE)) {
            EXPECT_EQ(response->ResponseCode(), Final(ObexResponseCode::OK));
            break;
        }
        ASSERT_LT(responses, 10);
    }
    EXPECT_EQ(received, phonebook);
    EXPECT_EQ(responses, 4);
    // The continuations are not new requests.
    EXPECT_EQ(service->Requests().size(), 2U);
    client->Dispose();
}

TEST_F(PhoneObex, AConnectWithAnotherTargetIsRefusedAndAnOutOfRangePhoneCannotBeReached) {
    const auto pse = RfcommServiceId::FromShortId(sim::PhoneServices::PhonebookServer);
    auto service = Await(PhoneObexService::StartAsync(phone, pse, kMapTarget, nullptr));
    const auto found = FindService(pse);
    auto client = CliSrv::Client::ObexClient::Create(
        CliSrv::Client::ObexClientConnection::Create(plat::net::CreateTcpStreamSocket(), found));
    auto connect = std::make_shared<ObexConnectRequest>();
    connect->AddHeader(std::make_shared<Headers::ObexTargetHeader>(plat::Guid::NewGuid()));
    const auto refused = Await(client->RequestAsync(connect));
    EXPECT_EQ(refused->ResponseCode(), Final(ObexResponseCode::SERVICE_UNAVAILABLE));
    EXPECT_EQ(refused->FindHeader<Headers::ObexConnectionIdHeader>(), nullptr);
    client->Dispose();

    phone->SetInRange(false);
    auto unreachable = CliSrv::Client::ObexClient::Create(
        CliSrv::Client::ObexClientConnection::Create(plat::net::CreateTcpStreamSocket(), found));
    EXPECT_NE(FailureOf(unreachable->RequestAsync(std::make_shared<ObexConnectRequest>())),
              nullptr);
    unreachable->Dispose();
}

}  // namespace
}  // namespace ObexLib::Testing
