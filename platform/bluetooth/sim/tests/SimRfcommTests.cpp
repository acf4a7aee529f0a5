/*
 * Connects the simulated phone and the PC over real loopback sockets, in both directions, with a
 * running event loop in place of a drained one. One side offers or advertises a service, the other
 * connects through the names that discovery returned or by service id, and the accepted socket
 * arrives in a callback. Callbacks pass their results to the test through TaskCompletionSource
 * objects, which the test awaits. Other tests cover replaced offers, opening by address and calls
 * made after the loop has ended.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "../../tests/BluetoothTestSupport.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/net/AsioSockets.h"

namespace plat::bluetooth::sim {
namespace {

using bluetooth::testing::Await;
using devices::DevicePairingProtectionLevel;

// The simulator on a real event loop with real loopback sockets.
class SimRfcomm : public ::testing::Test {
protected:
    // The member initialisers of clock, loop and pcRfcomm have run before this body, so the
    // options can use them; sim and phone are filled in here.
    SimRfcomm() {
        SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop->Context();
        // The tests keep this same object to advertise PC services that the phone then reaches
        // through the simulator.
        options.Rfcomm = pcRfcomm;
        sim = SimBluetoothPlatform::Create(options);
        SimPhoneConfig config;
        config.ClassicAddress = 0xA4C3F0112233ULL;
        config.LeAddress = 0x5D2E11445566ULL;
        // The clock is manual and no test in this fixture advances it, so a delay above zero would
        // not elapse.
        config.SdpDelay = Duration::zero();
        phone = sim->AddPhone(config);
    }
    // Ends the loop before the members go, because they are destroyed in reverse order and phone
    // and sim would be released ahead of it. The result of the wait is ignored; one test has
    // already shut the loop down by then.
    ~SimRfcomm() override {
        (void)loop->ShutdownGracefully().WaitFor(bluetooth::testing::kDeadline);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<EventLoop> loop = EventLoop::Start("bluetooth-sim");
    std::shared_ptr<LoopbackRfcomm> pcRfcomm = LoopbackRfcomm::Create();
    std::shared_ptr<SimBluetoothPlatform> sim;
    std::shared_ptr<SimPhone> phone;
};

TEST_F(SimRfcomm, ThePcReachesAnOfferedServiceAndThePhoneEndArrivesOnTheEventContext) {
    const auto map = RfcommServiceId::FromShortId(PhoneServices::MessageAccessServer);
    TaskCompletionSource<std::shared_ptr<net::IStreamSocket>> accepted;
    // Atomic because the callback writes it on the event context while the test reads it from its
    // own thread.
    std::atomic<bool> onContext{false};
    auto context = loop->Context();
    Await(phone->OfferRfcomm(map, [&, context](std::shared_ptr<net::IStreamSocket> socket) {
        // Stored before the socket is published, so a test that has awaited accepted reads the
        // final value.
        onContext = context->HasThreadAccess();
        accepted.TrySetResult(std::move(socket));
    }));
    auto device =
        Await(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
    ASSERT_NE(device, nullptr);
    // The handler is attached before the service query, so a connection change caused by that
    // query cannot be missed.
    TaskCompletionSource<void> statusChanged;
    (void)device->ConnectionStatusChanged().Add([&, context] {
        EXPECT_TRUE(context->HasThreadAccess());
        statusChanged.TrySetResult();
    });

    const auto result =
        Await(device->GetRfcommServicesForIdAsync(map, BluetoothCacheMode::Uncached));
    ASSERT_EQ(result->Error, BluetoothError::Success);
    ASSERT_EQ(result->Services.size(), 1U);
    Await(statusChanged.GetTask());
    const auto service = result->Services.front();
    EXPECT_EQ(service->ServiceId(), map);

    auto socket = net::CreateTcpStreamSocket();
    Await(socket->ConnectAsync(service->ConnectionHostName(), service->ConnectionServiceName()));
    // The finished connect covers only the PC's end. The phone's end comes through the callback,
    // so it is awaited on its own.
    auto phoneEnd = Await(accepted.GetTask());
    EXPECT_TRUE(onContext);
    EXPECT_EQ(Await(socket->OutputStream()->WriteAsync({1, 2, 3})), 3U);
    EXPECT_EQ(Await(phoneEnd->InputStream()->ReadAsync(3, net::InputStreamOptions::None)),
              (net::Bytes{1, 2, 3}));
    socket->Close();
    phoneEnd->Close();

    // Out of range, a connect fails.
    phone->SetInRange(false);
    // Uses the names found while the phone was still in range, so the failure comes from the
    // connect itself and not from discovery.
    auto refused = net::CreateTcpStreamSocket();
    EXPECT_THROW(Await(refused->ConnectAsync(service->ConnectionHostName(),
                                             service->ConnectionServiceName())),
                 PlatformException);
    EXPECT_EQ(sim->OpenRfcommByAddress(phone->Address(BluetoothTransport::Classic), map), nullptr);
    // Both objects must be disposed before the check below, which expects the open counts to be
    // back at their defaults.
    service->Dispose();
    device->Dispose();
    EXPECT_EQ(sim->OpenCounts(), SimOpenCounts{});
}

// The reverse direction: the PC advertises on pcRfcomm and the phone connects by service id.
TEST_F(SimRfcomm, ThePhoneReachesAServiceThePcAdvertises) {
    const auto id = RfcommServiceId::FromShortId(0x1105);
    auto provider = Await(pcRfcomm->CreateServiceProviderAsync(id));
    auto listener = pcRfcomm->CreateListener();
    TaskCompletionSource<std::shared_ptr<net::IStreamSocket>> accepted;
    (void)listener->ConnectionReceived().Add(
        [accepted](std::shared_ptr<net::IStreamSocket> socket) { accepted.TrySetResult(socket); });
    // The order matters: the handler is attached, then the listener is bound, and advertising
    // comes last, so the phone cannot find a service that is not yet able to take its connection.
    Await(listener->BindServiceNameAsync(id.AsString(), net::SocketProtectionLevel::PlainSocket));
    provider->StartAdvertising(listener);

    auto socket = Await(phone->ConnectToPcService(id));
    EXPECT_NE(Await(accepted.GetTask()), nullptr);
    // Nothing in this test raised the link explicitly; connecting to the PC service has to do it.
    EXPECT_TRUE(phone->IsLinkUp(BluetoothTransport::Classic));
    socket->Close();

    phone->SetInRange(false);
    try {
        (void)Await(phone->ConnectToPcService(id));
        ADD_FAILURE() << "an out-of-range phone reached the PC";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), BluetoothResults::DeviceNotAvailable);
    }
    listener->Close();
}

TEST_F(SimRfcomm, OfferingAServiceAgainReplacesItsListener) {
    const auto pbap = RfcommServiceId::FromShortId(PhoneServices::PhonebookServer);
    // Completed by the first handler that is reached, so a stray call to the old one would show up
    // as 1.
    TaskCompletionSource<int> reached;
    // which is captured by value, so each handler reports its own offer: 1 for the replaced one, 2
    // for the one that should answer.
    for (const int which : {1, 2}) {
        Await(
            phone->OfferRfcomm(pbap, [reached, which](std::shared_ptr<net::IStreamSocket> socket) {
                reached.TrySetResult(which);
                socket->Close();
            }));
    }
    auto device =
        Await(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
    const auto result = Await(device->GetRfcommServicesAsync(BluetoothCacheMode::Uncached));
    // Two offers of the same id must leave one service, not a second record beside the first.
    ASSERT_EQ(result->Services.size(), 1U);
    auto socket = net::CreateTcpStreamSocket();
    Await(socket->ConnectAsync(result->Services[0]->ConnectionHostName(),
                               result->Services[0]->ConnectionServiceName()));
    EXPECT_EQ(Await(reached.GetTask()), 2);
    socket->Close();
}

TEST_F(SimRfcomm, CallsAfterTheEventLoopEndedEndCanceledInsteadOfHanging) {
    ASSERT_TRUE(loop->ShutdownGracefully().WaitFor(bluetooth::testing::kDeadline));
    // Started after the loop has ended, so nothing posted there can finish it. The bounded wait
    // turns a hang into a test failure.
    auto open = sim->BluetoothLEDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::LowEnergy));
    ASSERT_TRUE(open.WaitFor(bluetooth::testing::kDeadline));
    EXPECT_TRUE(open.IsCanceled());
    // Only completion within the deadline is required here; how the task ended is not checked.
    auto idle = sim->WhenIdle();
    ASSERT_TRUE(idle.WaitFor(bluetooth::testing::kDeadline));
}

TEST_F(SimRfcomm, APairedPhoneOpensByAddressForTheCore) {
    const auto hfp = RfcommServiceId::FromShortId(PhoneServices::HandsFreeAudioGateway);
    Await(phone->OfferRfcomm(hfp,
                             [](std::shared_ptr<net::IStreamSocket> socket) { socket->Close(); }));
    const auto address = phone->Address(BluetoothTransport::Classic);
    // The service is already offered at this point, so null here is down to the missing pairing.
    // The same call returns a service once the phone is paired.
    EXPECT_EQ(sim->OpenRfcommByAddress(address, hfp), nullptr);
    auto device = Await(sim->BluetoothDeviceFromBluetoothAddressAsync(address));
    EXPECT_EQ(Await(device->DeviceInformation().Pairing()->PairAsync(
                        DevicePairingProtectionLevel::Default))
                  .Status,
              devices::DevicePairingResultStatus::Paired);
    const auto service = sim->OpenRfcommByAddress(address, hfp);
    ASSERT_NE(service, nullptr);
    EXPECT_NE(service->ConnectionServiceName(), "0");
    // Pairing alone is not enough: this id was not offered by the phone, so the result is still
    // null.
    EXPECT_EQ(sim->OpenRfcommByAddress(address, RfcommServiceId::FromShortId(0x112F)), nullptr);
}

}  // namespace
}  // namespace plat::bluetooth::sim
