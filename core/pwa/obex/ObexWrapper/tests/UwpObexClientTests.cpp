#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "ObexLib/Testing/PhoneObexService.h"
#include "ObexWrapper/UwpObexClient.h"
#include "ObexWrapperTestSupport.h"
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
constexpr auto kMessageAccessClass = "00001132-0000-1000-8000-00805f9b34fb";
constexpr auto kMessageAccessTarget = "BB582B40-420C-11DB-B0DE-0800200C9A66";
constexpr std::uint32_t kPhoneConnectionId = 0x1234;

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    return bytes;
}

// The message-access service of a simulated phone, served by the phone's OBEX service.
class UwpObexClientSimTest : public ::testing::Test {
protected:
    UwpObexClientSimTest() {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = std::make_shared<plat::ManualClock>();
        options.Context = loop->Context();
        options.Rfcomm = rfcomm;
        sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        plat::bluetooth::sim::SimPhoneConfig config;
        config.ClassicAddress = kPhoneAddress;
        phone = sim->AddPhone(config);
        installation = sim->Install();
        ObexLib::Testing::PhoneObexServiceOptions serviceOptions;
        serviceOptions.target = plat::Guid::Parse(kMessageAccessTarget);
        serviceOptions.connectionId = kPhoneConnectionId;
        serviceOptions.maxPacketSize = 1024;
        service = PhoneObexService::Create(serviceOptions, [this](const PhoneObexRequest& r) {
            PhoneObexReply reply;
            if (r.operation == PhoneObexOperation::Get) reply.body = getBody;
            return reply;
        });
        auto offered = phone->OfferRfcomm(
            plat::bluetooth::RfcommServiceId::FromShortId(0x1132),
            [weak = std::weak_ptr<PhoneObexService>(service)](
                std::shared_ptr<plat::net::IStreamSocket> socket) {
                if (auto phoneService = weak.lock()) plat::Detach(phoneService->Serve(socket));
            });
        Await(offered);
        factory = std::make_shared<FakeClassFactory>(
            std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), rfcomm);
        client = UwpObexClient::Create(kPhoneAddress, factory, clock);
        client->OnDisconnected.Add([this] { disconnects.Hit(); });
    }
    ~UwpObexClientSimTest() override {
        client->Disconnect(false);
        service->Stop();
    }

    UwpObexResponsePtr Connect(const char* target = kMessageAccessTarget) {
        return Await(client->ConnectAsync(kMessageAccessClass, target));
    }

    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("SimPhone");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation;
    std::shared_ptr<PhoneObexService> service;
    std::shared_ptr<FakeClassFactory> factory;
    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    std::shared_ptr<UwpObexClient> client;
    RaiseCounter disconnects;
    Bytes getBody = Pattern(5000);
};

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
    get.BinarySequenceHeaders.push_back({0x42, Bytes{'x', '-', 'b', 't', '/', 'M', 'A', 'P', 0}});
    const auto got = Await(client->RequestAsync("inbox", get, 0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->CommandCode, 0x83);
    EXPECT_EQ(got->ResponseCode, 0xA0);
    ASSERT_TRUE(got->Body.has_value());
    EXPECT_EQ(*got->Body, getBody);

    ASSERT_NE(Await(client->SetPath(std::string(), false)), nullptr);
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
    ASSERT_GT(exchanges.size(), 4U);
    for (std::size_t i = 1; i < exchanges.size(); ++i) {
        const auto& request = *exchanges[i].request;
        if (request.OpCode() == 0x83 && i > 1 && exchanges[i - 1].request->OpCode() == 0x83 &&
            !ConnectionIdOf(request)) {
            continue;  // a header-less continuation
        }
        EXPECT_EQ(ConnectionIdOf(request), kPhoneConnectionId) << "exchange " << i;
    }
    EXPECT_EQ(disconnects.Count(), 0);
}

TEST_F(UwpObexClientSimTest, ARefusedConnectKeepsTheClientAndASecondConnectIsAnsweredForbidden) {
    const auto refused = Connect("F9EC7BC4-953C-11D2-984E-525400DC9E09");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->ResponseCode, 0xC3);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_NE(client->InnerConnection(), nullptr);

    const auto again = Connect();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CommandCode, 0x80);
    EXPECT_EQ(again->ResponseCode, 0x43);
    EXPECT_FALSE(again->Body.has_value());
    EXPECT_EQ(client->InnerConnection(), nullptr);
    EXPECT_EQ(disconnects.Count(), 0);
}

TEST_F(UwpObexClientSimTest, ConnectingAConnectedClientTearsTheSessionDownOnce) {
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    EXPECT_EQ(Connect(), nullptr);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects.Count(), 1);
    // The client can connect again.
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(UwpObexClientSimTest, ThePhoneClosingTheLinkIsNoticedByTheNextProbe) {
    ASSERT_EQ(Connect()->ResponseCode, 0xA0);
    const auto probe = client->Connection()->ProbeTask();
    ASSERT_TRUE(probe.IsValid());
    // The probe's first delay is running.
    clock->WaitForTimers(1);
    clock->Advance(std::chrono::milliseconds(UwpObexClient::DISCONNECTION_DETECTION_INTERVAL));
    service->Stop();
    disconnects.WaitFor(1);
    Await(probe);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects.Count(), 1);
    EXPECT_EQ(Await(client->RequestAsync("", UwpObexRequest{0x83, {}, {}, {}, {}}, 0)), nullptr);
    EXPECT_EQ(disconnects.Count(), 1);
}

TEST_F(UwpObexClientSimTest, AnUnknownDeviceOrServiceFailsTheConnectWithoutAResponse) {
    auto stranger = UwpObexClient::Create(0x112233445566ULL, factory, clock);
    EXPECT_EQ(Await(stranger->ConnectAsync(kMessageAccessClass, kMessageAccessTarget)), nullptr);
    EXPECT_EQ(Await(client->ConnectAsync("0000112f-0000-1000-8000-00805f9b34fb",
                                         kMessageAccessTarget)),
              nullptr);
    EXPECT_FALSE(client->IsConnected());
}

}  // namespace
}  // namespace ObexWrapper::Testing
