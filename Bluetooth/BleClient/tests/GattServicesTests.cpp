#include <gtest/gtest.h>

#include <chrono>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/DeviceInfoGattService.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleClient/Gatt/GenericGattService.h"
#include "BleFixture.h"
#include "plat/bluetooth/sim/SimAmsServer.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::Bytes;
using plat::bluetooth::sim::SimOperation;

template <typename F>
void ExpectBleError(BleError expected, F&& run) {
    try {
        run();
        ADD_FAILURE() << "no failure";
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), expected) << e.Message();
    }
}

class GattServicesTest : public Testing::BleFixture {
protected:
    GattServicesTest() {
        phone->Gatt()->SetMtu(517);
        EXPECT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        loop->RunUntilIdle();
        device = OpenLe();
    }
    ~GattServicesTest() override {
        for (const auto& service : toDispose) {
            service->Dispose();
        }
        device->Dispose();
        loop->RunUntilIdle();
    }

    std::shared_ptr<GenericGattService> MakeEcho(const std::string& indicate,
                                                 const std::string& write,
                                                 const std::string& read) {
        plat::bluetooth::sim::AddEchoService(phone->Gatt(), echoService, echoCharacteristic);
        auto service = GattServiceBase::Construct<GenericGattService>(
            container, echoService.ToString(), indicate, write, read, dispatcher);
        service->ConnectionStateUpdated().Add(
            [this](bool connected) { states.push_back(connected); });
        service->ReceivedData().Add([this](const Bytes& data) { received.push_back(data); });
        service->RegisteredEvents().Add([this] { ++registered; });
        service->UnregisteredEvents().Add([this] { ++unregistered; });
        toDispose.push_back(service);
        return service;
    }
    template <typename T>
    T Run(const plat::Task<T>& task) {
        return Drain(task);
    }

    const plat::Guid echoService = plat::Guid::NewGuid();
    const plat::Guid echoCharacteristic = plat::Guid::NewGuid();
    const std::string echo = echoCharacteristic.ToString();
    std::shared_ptr<GattServiceContainer> container = std::make_shared<GattServiceContainer>();
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device;
    std::vector<std::shared_ptr<IGattService>> toDispose;
    std::vector<bool> states;
    std::vector<Bytes> received;
    int registered = 0;
    int unregistered = 0;
};

TEST_F(GattServicesTest, GenericServiceWritesUpToFiveHundredBytesAndRelaysIndications) {
    const auto service = MakeEcho(echo, echo, echo);
    Run(service->InitService(device, plat::CancellationToken::None()));
    EXPECT_EQ(states, std::vector<bool>{true});
    EXPECT_EQ(registered, 1);

    const Bytes largest(GenericGattService::MAX_WRITE_BYTES, 0x5A);
    Run(service->WriteData(largest));
    EXPECT_EQ(phone->Gatt()->Value(echoCharacteristic), largest);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], largest);
    EXPECT_EQ(Run(service->ReadData()), std::optional<Bytes>(largest));

    const auto writes = Calls(SimOperation::WriteValue).size();
    ExpectBleError(BleError::DataTooLarge, [&] { Run(service->WriteData(Bytes(501, 1))); });
    EXPECT_EQ(Calls(SimOperation::WriteValue).size(), writes);

    ASSERT_TRUE(phone->Gatt()->Indicate(echoCharacteristic, {}));
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("value length=0"), 1U);
    EXPECT_EQ(received.size(), 1U);

    Run(service->DisposeService());
    loop->RunUntilIdle();
    EXPECT_EQ(unregistered, 1);
    ExpectBleError(BleError::NotInitialized, [&] { Run(service->WriteData({1})); });
}

TEST_F(GattServicesTest, GenericServiceUsesTheCharacteristicsItFindsAndFailsWithoutAny) {
    const auto absent = plat::Guid::NewGuid().ToString();
    const auto partial = MakeEcho("", echo, absent);
    Run(partial->InitService(device, plat::CancellationToken::None()));
    EXPECT_EQ(Logged("write charac valid=true"), 1U);
    EXPECT_EQ(Logged("read charac valid=false"), 1U);
    EXPECT_EQ(states, std::vector<bool>{true});
    ExpectBleError(BleError::NotInitialized, [&] { (void)Run(partial->ReadData()); });
    EXPECT_EQ(registered, 0);

    states.clear();
    auto none = GattServiceBase::Construct<GenericGattService>(container, echoService.ToString(),
                                                               absent, absent, "", dispatcher);
    toDispose.push_back(none);
    none->ConnectionStateUpdated().Add([this](bool connected) { states.push_back(connected); });
    ExpectBleError(BleError::FailedToInitCharacteristics,
                   [&] { Run(none->InitService(device, plat::CancellationToken::None())); });
    EXPECT_EQ(Logged("No characteristics found"), 2U);  // cached, then uncached
    EXPECT_EQ(states, std::vector<bool>{false});

    EXPECT_THROW((void)GattServiceBase::Construct<GenericGattService>(container, "not a uuid", "",
                                                                      "", "", dispatcher),
                 plat::FormatException);
}

TEST_F(GattServicesTest, AReadThatHangsFailsAfterFiveSecondsAndInvalidatesTheService) {
    const auto service = MakeEcho("", "", echo);
    Run(service->InitService(device, plat::CancellationToken::None()));
    sim->Hang(SimOperation::ReadValue);
    auto reading = service->ReadData();
    Advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(reading.IsCompleted());
    Advance(std::chrono::milliseconds(1));
    ExpectBleError(BleError::ErrorReadingData, [&] { (void)reading.Get(); });
    EXPECT_EQ(service->Status(), GattServiceBase::CharacStatus::INVALID);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(GattServicesTest, AWriteWaitingWhenTheServiceIsCleanedUpCompletesWithoutWriting) {
    const auto service = MakeEcho("", echo, "");
    Run(service->InitService(device, plat::CancellationToken::None()));
    sim->Delay(SimOperation::WriteValue, std::chrono::seconds(1));
    auto first = service->WriteData({1});
    auto waiting = service->WriteData({2});
    loop->RunUntilIdle();
    Run(service->DisposeService());
    EXPECT_TRUE(waiting.IsCompletedSuccessfully());
    Advance(std::chrono::seconds(1));
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_EQ(Calls(SimOperation::WriteValue).size(), 1U);
    EXPECT_EQ(phone->Gatt()->Value(echoCharacteristic), (Bytes{1}));
}

TEST_F(GattServicesTest, TheContainerBuildsGenericServicesFromNamedArguments) {
    plat::bluetooth::sim::AddEchoService(phone->Gatt(), echoService, echoCharacteristic);
    plat::ioc::Container composition;
    composition.Register(
        plat::ioc::Component<GattServiceContainer>().For<IGattServiceContainer>(),
        plat::ioc::Component<GenericGattService>().For<IGenericGattService>().LifestyleTransient());
    plat::ioc::Arguments arguments;
    arguments.Add("serviceUuid", echoService.ToString());
    arguments.Add("characIndicateUuid", std::string());
    arguments.Add("characWriteUuid", echo);
    arguments.Add("characReadUuid", std::string());
    arguments.Add("dispatcher", std::shared_ptr<Brindlewave::Threading::IDispatcher>(dispatcher));
    const auto first = composition.Resolve<IGenericGattService>(arguments);
    EXPECT_NE(composition.Resolve<IGenericGattService>(arguments), first);
    const auto registry = composition.Resolve<IGattServiceContainer>();
    Run(registry->UpdateServices(device, plat::CancellationToken::None()));
    Run(first->WriteData({1, 2}));
    EXPECT_EQ(phone->Gatt()->Value(echoCharacteristic), (Bytes{1, 2}));
    composition.Dispose();
}

TEST_F(GattServicesTest, DeviceInformationDecodesTheModelAsUtf8) {
    const std::string model = "iPhone 15 Pro \xE2\x80\x93 \xC3\x9C";
    plat::bluetooth::sim::AddDeviceInformationService(*phone->Gatt(), model);
    const auto service = GattServiceBase::Construct<DeviceInfoGattService>(container);
    toDispose.push_back(service);
    EXPECT_EQ(Run(service->GetDeviceModel()), std::nullopt);
    EXPECT_EQ(Logged("characteristic is null"), 1U);
    std::vector<std::string> models;
    service->DeviceModelChanged().Add([&](const std::string& m) { models.push_back(m); });
    Run(service->InitService(device, plat::CancellationToken::None()));
    EXPECT_EQ(models, std::vector<std::string>{model});
    EXPECT_EQ(Run(service->GetDeviceModel()), std::optional<std::string>(model));
    EXPECT_EQ(DeviceInfoGattService::DEVICE_INFO_SERVICE_UUID,
              plat::Guid::Parse("0000180A-0000-1000-8000-00805F9B34FB"));
}

TEST_F(GattServicesTest, DeviceInformationWithoutAModelNumberFailsInitialisation) {
    plat::bluetooth::sim::SimService info;
    info.Uuid = DeviceInfoGattService::DEVICE_INFO_SERVICE_UUID;
    plat::bluetooth::sim::SimCharacteristic manufacturer;
    manufacturer.Uuid = plat::Guid::Parse("00002A29-0000-1000-8000-00805F9B34FB");
    manufacturer.Value = {'A'};
    info.Characteristics.push_back(manufacturer);
    phone->Gatt()->AddService(info);
    const auto service = GattServiceBase::Construct<DeviceInfoGattService>(container);
    toDispose.push_back(service);
    std::vector<bool> serviceStates;
    service->ConnectionStateUpdated().Add(
        [&](bool connected) { serviceStates.push_back(connected); });
    ExpectBleError(BleError::FailedToInitCharacteristics,
                   [&] { Run(service->InitService(device, plat::CancellationToken::None())); });
    EXPECT_EQ(Logged("Invalid control characteristic"), 1U);
    EXPECT_EQ(serviceStates, std::vector<bool>{false});
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
