#include <gtest/gtest.h>

#include <chrono>

#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/LoopbackRfcomm.h"

#include "BluetoothTestSupport.h"

namespace plat::bluetooth {
namespace {

using namespace std::chrono_literals;

using testing::Await;

TEST(RfcommServiceId, ShortIdsSitInTheBluetoothBaseUuid) {
    const auto id = RfcommServiceId::FromShortId(0x1132);
    EXPECT_EQ(id.Uuid(), Guid::Parse("00001132-0000-1000-8000-00805f9b34fb"));
    EXPECT_EQ(id.AsString(), "{00001132-0000-1000-8000-00805f9b34fb}");
    EXPECT_EQ(RfcommServiceId::FromUuid(id.Uuid()), id);
}

TEST(LoopbackRfcomm, AdvertisingPublishesTheServiceAndAClientReachesIt) {
    auto rfcomm = LoopbackRfcomm::Create();
    const auto id = RfcommServiceId::FromShortId(0x1105);
    auto provider = Await(rfcomm->CreateServiceProviderAsync(id));
    auto listener = rfcomm->CreateListener();
    TaskCompletionSource<std::shared_ptr<net::IStreamSocket>> accepted;
    (void)listener->ConnectionReceived().Add(
        [accepted](std::shared_ptr<net::IStreamSocket> socket) { accepted.TrySetResult(socket); });
    Await(listener->BindServiceNameAsync(
        id.AsString(), net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication));
    provider->SdpRawAttributes()[0x0100] = {0x25, 0x03, 'M', 'A', 'P'};
    provider->StartAdvertising(listener);

    const auto advertised = rfcomm->Advertised();
    ASSERT_EQ(advertised.size(), 1U);
    EXPECT_EQ(advertised[0].serviceId, id);
    EXPECT_NE(advertised[0].port, 0);
    EXPECT_EQ(advertised[0].level,
              net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication);
    EXPECT_EQ(advertised[0].attributes.at(0x0100).size(), 5U);

    const auto service = rfcomm->DeviceServiceFor(id);
    EXPECT_EQ(service->ConnectionHostName(), "127.0.0.1");
    auto socket = rfcomm->CreateSocket();
    Await(socket->ConnectAsync(service->ConnectionHostName(), service->ConnectionServiceName()));
    EXPECT_NE(Await(accepted.GetTask()), nullptr);

    provider->StopAdvertising();
    EXPECT_TRUE(rfcomm->Advertised().empty());
    EXPECT_THROW((void)rfcomm->DeviceServiceFor(id), PlatformException);
}

TEST(LoopbackRfcomm, InjectedFailuresCarryTheirResultCode) {
    auto rfcomm = LoopbackRfcomm::Create();
    const auto id = RfcommServiceId::FromShortId(0x1132);
    rfcomm->FailNextProviderCreation(-2147023728);
    try {
        (void)Await(rfcomm->CreateServiceProviderAsync(id));
        ADD_FAILURE();
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), -2147023728);
    }
    auto provider = Await(rfcomm->CreateServiceProviderAsync(id));
    auto listener = rfcomm->CreateListener();
    rfcomm->FailNextBind(-1);
    EXPECT_THROW(
        Await(listener->BindServiceNameAsync("x", net::SocketProtectionLevel::PlainSocket)),
        PlatformException);
    Await(listener->BindServiceNameAsync("x", net::SocketProtectionLevel::PlainSocket));
    rfcomm->FailNextAdvertising(-2);
    EXPECT_THROW(provider->StartAdvertising(listener), PlatformException);
    provider->StartAdvertising(listener);
    EXPECT_EQ(rfcomm->Advertised().size(), 1U);
    listener->Close();
}

}  // namespace
}  // namespace plat::bluetooth
