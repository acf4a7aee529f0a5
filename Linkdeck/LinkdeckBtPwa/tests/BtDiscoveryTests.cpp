// Discovery over loopback RFCOMM: one advertisement however often it is enabled, a fresh
// provider and listener after a disable, and what a failed enable keeps.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtDiscovery.h"
#include "PairingTestSupport.h"
#include "plat/Exception.h"
#include "plat/bluetooth/LoopbackRfcomm.h"

namespace LinkdeckBtPwa::WebObjects::Bluetooth {
namespace {

using Brindlewave::Bluetooth::Pairing::Testing::CountLogged;
using plat::bluetooth::LoopbackRfcomm;

// Loopback RFCOMM that counts the providers and listeners it makes.
class CountingRfcomm final : public plat::bluetooth::IRfcomm {
public:
    plat::Task<std::shared_ptr<plat::bluetooth::IRfcommServiceProvider>> CreateServiceProviderAsync(
        plat::bluetooth::RfcommServiceId serviceId) override {
        ++providers;
        return loopback->CreateServiceProviderAsync(std::move(serviceId));
    }
    std::shared_ptr<plat::net::IStreamSocketListener> CreateListener() override {
        ++listeners;
        return loopback->CreateListener();
    }
    std::shared_ptr<plat::net::IStreamSocket> CreateSocket() override { return loopback->CreateSocket(); }

    std::shared_ptr<LoopbackRfcomm> loopback = LoopbackRfcomm::Create();
    std::atomic<int> providers{0};
    std::atomic<int> listeners{0};
};

constexpr std::int32_t kRadioOff = static_cast<std::int32_t>(0x8007048F);

class BtDiscoveryTest : public ::testing::Test {
protected:
    void Enable() { discovery->EnableBtDiscovery().Get(); }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<CountingRfcomm> rfcomm = std::make_shared<CountingRfcomm>();
    std::shared_ptr<BtDiscovery> discovery = BtDiscovery::Create(rfcomm);
};

TEST_F(BtDiscoveryTest, EnablingTwiceAdvertisesTheZeroServiceOnce) {
    Enable();
    Enable();
    const auto advertised = rfcomm->loopback->Advertised();
    ASSERT_EQ(advertised.size(), 1U);
    EXPECT_TRUE(advertised[0].serviceId.Uuid().IsEmpty());
    EXPECT_EQ(advertised[0].level, plat::net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication);
    EXPECT_TRUE(advertised[0].radioDiscoverable);
    EXPECT_EQ(rfcomm->providers, 1);
    EXPECT_EQ(CountLogged(log, "Start advertising."), 1U);
    EXPECT_EQ(CountLogged(log, "Enabling BT discovery."), 2U);
}

TEST_F(BtDiscoveryTest, DisableWithoutEnableOnlyLogsItsEntry) {
    const auto before = log->Lines().size();
    discovery->DisableBtDiscovery();
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().line.find("DisableBtDiscovery"), std::string::npos);
}

TEST_F(BtDiscoveryTest, EnableDisableEnableMakesANewProviderAndListener) {
    Enable();
    discovery->DisableBtDiscovery();
    EXPECT_TRUE(rfcomm->loopback->Advertised().empty());
    EXPECT_EQ(CountLogged(log, "Stop advertising."), 1U);
    Enable();
    EXPECT_EQ(rfcomm->providers, 2);
    EXPECT_EQ(rfcomm->listeners, 2);
    EXPECT_EQ(rfcomm->loopback->Advertised().size(), 1U);
}

TEST_F(BtDiscoveryTest, AFailedEnableKeepsWhatItMadeAndTheNextMakesOnlyWhatIsMissing) {
    struct Case {
        const char* name;
        void (LoopbackRfcomm::*fail)(std::int32_t);
        int providers;
        int listeners;
    };
    const Case cases[] = {
        {"advertising", &LoopbackRfcomm::FailNextAdvertising, 1, 1},
        {"binding", &LoopbackRfcomm::FailNextBind, 2, 2},
        {"provider", &LoopbackRfcomm::FailNextProviderCreation, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rfcomm = std::make_shared<CountingRfcomm>();
        discovery = BtDiscovery::Create(rfcomm);
        ((*rfcomm->loopback).*c.fail)(kRadioOff);
        const auto before = CountLogged(log, "BTDiscovery error: $");
        EXPECT_THROW(Enable(), plat::Exception);
        EXPECT_EQ(CountLogged(log, "BTDiscovery error: $"), before + 1);
        EXPECT_TRUE(rfcomm->loopback->Advertised().empty());
        Enable();
        EXPECT_EQ(rfcomm->loopback->Advertised().size(), 1U);
        EXPECT_EQ(rfcomm->providers, c.providers);
        EXPECT_EQ(rfcomm->listeners, c.listeners);
    }
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
