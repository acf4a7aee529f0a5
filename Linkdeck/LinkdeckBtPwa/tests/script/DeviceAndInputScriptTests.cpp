// The radio, adapter, discovery, device information, id conversion, driver and HID web
// objects from script, against the simulated phone, an in-memory companion pipe and the
// core's HID client over the HID device client.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Testing/InMemoryDuplexPipe.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "InputWrapper/HidDeviceRole.h"
#include "InputWrapper/UwpHIDDeviceClient.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtAdapterInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtDiscovery.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtUtilsWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Connectivity/RadioStateProvider.h"
#include "LinkdeckBtPwa/WebObjects/DeviceInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverVerifier.h"
#include "LinkdeckBtPwa/WebObjects/Input/HidServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"
#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "plat/Clock.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimAncsServer.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"
#include "support/BtWebScriptRig.h"
#include "support/SimulatedPhone.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using Brindlewave::Testing::InMemoryDuplexPipe;
using plat::bluetooth::BluetoothTransport;

plat::ValueSet Result(plat::Value value) {
    plat::ValueSet reply;
    reply.Insert("Result", std::move(value));
    return reply;
}

// The first report starting with `prefix`, or "none".
std::string FirstReport(const std::vector<std::string>& reports, std::string_view prefix) {
    const auto it =
        std::find_if(reports.begin(), reports.end(),
                     [prefix](const std::string& report) { return report.starts_with(prefix); });
    return it == reports.end() ? "none" : *it;
}

// The simulated phone, its events on the script's thread.
class SimulatedPhoneRig : public ::testing::Test {
protected:
    ~SimulatedPhoneRig() override {
        Brindlewave::Bluetooth::Threading::BtThreading::WaitForIdle().Wait();
        LinkdeckPwa::Testing::Flush(script.Script());
    }
    [[nodiscard]] std::string Id(BluetoothTransport transport) const { return phone->DeviceId(transport); }
    // The PC met the phone's services once, so the cache the lookups read holds them.
    void CacheGattServices() {
        ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        const auto le = plat::bluetooth::Platform()->BluetoothLEDeviceFromIdAsync(Id(BluetoothTransport::LowEnergy)).Get();
        ASSERT_NE(le, nullptr);
        const auto services = le->GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode::Uncached).Get();
        for (const auto& service : services->Services) {
            service->Dispose();
        }
        le->Dispose();
    }

    BtWebScriptRig script;
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    SimulatedPhone simulated{clock, script.Script().Context()};
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> sim = simulated.sim;
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone = simulated.phone;
    std::shared_ptr<plat::bluetooth::sim::SimAncsServer> ancs =
        plat::bluetooth::sim::SimAncsServer::Create(phone->Gatt());
};

class DeviceFactsScriptTest : public SimulatedPhoneRig {
protected:
    ~DeviceFactsScriptTest() override { WebObjects::Drivers::DriverVerifier::SetPipe(nullptr); }
};

TEST_F(DeviceFactsScriptTest, TheSmallBluetoothFactsReachScript) {
    using namespace WebObjects;
    CacheGattServices();
    const auto rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    const auto pipe = std::make_shared<InMemoryDuplexPipe>([](const plat::ValueSet& request) {
        return Result(request.At("param1").AsValueSet().At("value").AsString() == "bthusb" ? 4 : 0);
    });
    Drivers::DriverVerifier::SetPipe(pipe);
    using plat::jsengine::NativeObject;
    // The radio's provider keeps the context it is made on, as the web-object factory makes it.
    const auto radio = LinkdeckPwa::Testing::RunOn(
        script.Script(), [] { return Connectivity::RadioStateProvider::Create(); });
    script.AddObject("RadioStateProvider", NativeObject::Of(radio));
    script.AddObject("BtAdapterInfoProvider", NativeObject::Of(Bluetooth::BtAdapterInfoProvider::Create()));
    script.AddObject("BtDiscovery", NativeObject::Of(Bluetooth::BtDiscovery::Create(rfcomm)));
    script.AddObject("DeviceInfoProvider", NativeObject::Of(DeviceInfoProvider::Create()));
    script.AddObject("BtUtils", NativeObject::Of(Bluetooth::BtUtilsWrapper::Create()));
    script.AddObject("DriverVerifier", NativeObject::Of(Drivers::DriverVerifier::Create()));
    script.Text("leSelector", plat::bluetooth::Selectors::LowEnergy());
    script.Text("leId", Id(BluetoothTransport::LowEnergy));
    script.Text("classicId", Id(BluetoothTransport::Classic));
    script.Text("ancsUuid", plat::bluetooth::sim::Ancs::kService.ToString());

    (void)script.Eval(
        "(async () => {"
        "  const r = [];"
        "  r.push(await RadioStateProvider.getBtState());"
        "  r.push(await RadioStateProvider.tryRegisterBtStateChange());"
        "  r.push(await RadioStateProvider.tryRegisterBtStateChange());"
        "  r.push(await BtAdapterInfoProvider.getLocalBtAddress());"
        "  await BtDiscovery.enableBtDiscovery();"
        "  await BtDiscovery.enableBtDiscovery();"
        "  const devices = await DeviceInfoProvider.findAllDevices2(leSelector);"
        "  r.push(devices.length, devices[0].id === leId, devices[0].serviceUuids.includes(ancsUuid));"
        "  r.push(BtUtils.convertBluetoothIdToMacAddress(classicId));"
        "  r.push(await DriverVerifier.verifyDriver('bthusb'));"
        "  RadioStateProvider.addEventListener('btstatechanged', () => report('changed'));"
        "  report(r.join(','));"
        "})().catch(e => report('failed ' + e.message));");
    ASSERT_TRUE(script.WaitForReports(1));
    EXPECT_EQ(script.Reports().front(), "1,true,true,00:1A:7D:DA:71:13,1,true,true,a4:c3:f0:11:22:33,4");
    script.ClearReports();
    const auto advertised = rfcomm->Advertised();
    ASSERT_EQ(advertised.size(), 1U);
    EXPECT_TRUE(advertised[0].serviceId.Uuid().IsEmpty());
    EXPECT_EQ(advertised[0].level, plat::net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication);
    EXPECT_TRUE(advertised[0].radioDiscoverable);

    sim->SetRadioState(plat::bluetooth::RadioState::Off);
    ASSERT_TRUE(script.WaitForReports(1));
    (void)script.Eval("RadioStateProvider.getBtState().then(s => report('state ' + s));");
    ASSERT_TRUE(script.WaitForReports(2));
    EXPECT_EQ(script.Reports(), (std::vector<std::string>{"changed", "state 2"}));
}

TEST(DictionaryScriptTest, TheObjectsComeOnlyThroughTheDictionary) {
    BtWebScriptRig script;
    EXPECT_EQ(script.Eval("const W = LinkdeckBtPwa.WebObjects;"
                   "[W.Connectivity.RadioStateProvider, W.Bluetooth.BtAdapterInfoProvider,"
                   " W.Bluetooth.BtDiscovery, W.Bluetooth.BtUtilsWrapper, W.DeviceInfoProvider,"
                   " W.DeviceInfoWrapper, W.Drivers.DriverVerifier, W.Drivers.DriverUpdater,"
                   " W.Input.HidServiceWrapper, W.Input.InputContextWrapper].map(C => {"
                   "  try { new C(); return 'made'; } catch (e) { return e instanceof TypeError; } }).join(',')"),
              "true,true,true,true,true,true,true,true,true,true");
}

class InputRows final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        container.Register(plat::ioc::Component<WebObjects::Input::InputContextWrapper>());
    }
};

// The HID objects over the core's HID client, whose link goes through the HID device client
// to an in-memory companion answering every Connect with 0.
class HidScriptTest : public SimulatedPhoneRig {
protected:
    HidScriptTest() {
        Brindlewave::Swig::input::InputPINVOKE::EnsureRegistered();
        Brindlewave::InputWrapper::UwpHIDDeviceClient::SetPipe(companion);
        role = Brindlewave::InputWrapper::HidDeviceRole::Register();
        Brindlewave::DI::ClassContainer::Register({std::make_shared<InputRows>()});
        const auto factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        hid = std::make_shared<WebObjects::Input::HidServiceWrapper>(clock);
        hid->Init(factory);
        script.AddObject("HidService", plat::jsengine::NativeObject::Of(hid));
        script.AddObject("InputContext", plat::jsengine::NativeObject::Of(
                                             factory->Resolve<WebObjects::Input::InputContextWrapper>()));
    }
    ~HidScriptTest() override {
        (void)script.Eval("HidService.disconnect();");
        LinkdeckPwa::Testing::Flush(script.Script());
        plat::corepwa::host::RegisterHidDevice(nullptr);
        Brindlewave::InputWrapper::UwpHIDDeviceClient::SetPipe(nullptr);
        Brindlewave::DI::ClassContainer::Unregister();
    }
    [[nodiscard]] std::vector<plat::ValueSet> SentOf(const std::string& function) const {
        std::vector<plat::ValueSet> sent;
        for (const auto& message : companion->Sent()) {
            if (message.At("function").AsString() == function) {
                sent.push_back(message);
            }
        }
        return sent;
    }
    // Waits for a report starting with `prefix`; the first such, or "none" after the deadline.
    std::string ReportStarting(std::string_view prefix) {
        (void)script.WaitUntil(
            [prefix](const std::vector<std::string>& reports) { return FirstReport(reports, prefix) != "none"; });
        return FirstReport(script.Reports(), prefix);
    }

    std::shared_ptr<InMemoryDuplexPipe> companion = std::make_shared<InMemoryDuplexPipe>(
        [](const plat::ValueSet& request) {
            return request.At("function").AsString() == "Connect" ? Result(0) : plat::ValueSet{};
        });
    std::shared_ptr<Brindlewave::InputWrapper::HidDeviceRole> role;
    std::shared_ptr<WebObjects::Input::HidServiceWrapper> hid;
};

TEST_F(HidScriptTest, ThePcBecomesThePhonesKeyboardThroughTheCompanion) {
    script.Text("btId", Id(BluetoothTransport::Classic));
    (void)script.Eval(
        "HidService.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));"
        "(async () => {"
        "  await HidService.setOs(true);"
        "  InputContext.setDestinationDimensions(1080, 2400, 2.5, 0);"
        "  report('connect ' + await HidService.connect(btId));"
        "})().catch(e => report('connect failed ' + e.message));");
    EXPECT_EQ(ReportStarting("connect "), "connect 0");
    EXPECT_EQ(ReportStarting("state "), "state 1");
    const auto connects = SentOf("Connect");
    ASSERT_EQ(connects.size(), 1U);
    EXPECT_EQ(connects[0].At("param1").AsValueSet().At("value").AsString(), "A4:C3:F0:11:22:33");

    (void)script.Eval("InputContext.sendKeyDown(0x41, 0x1E, 1);");
    ASSERT_TRUE(companion->WaitForSent(2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (SentOf("SendReport").empty() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(companion->WaitForSent(companion->Sent().size() + 1));
    }
    const auto reports = SentOf("SendReport");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().At("param1").AsValueSet().At("value").AsBytes(),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
