#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

TEST(PairingTypesTest, ErrorCodesKeepTheirNumbersAndNames) {
    struct Case {
        BtPairingError error;
        int value;
        const char* name;
    };
    const std::vector<Case> cases{
        {BtPairingError::PairingFailed, 1, "PairingFailed"},
        {BtPairingError::PairingSessionNotStarted, 2, "PairingSessionNotStarted"},
        {BtPairingError::PairingDeviceNotFound, 3, "PairingDeviceNotFound"},
        {BtPairingError::PairingConnectDeviceTimeout, 4, "PairingConnectDeviceTimeout"},
        {BtPairingError::DualPairingNotFound, 5, "DualPairingNotFound"},
        {BtPairingError::UnpairingFailed, 6, "UnpairingFailed"},
        {BtPairingError::UnpairingDeviceNoFound, 7, "UnpairingDeviceNoFound"},
        {BtPairingError::FailedWaitingForSdp, 8, "FailedWaitingForSdp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.error), c.value);
        const BtPairingException failure(c.error);
        EXPECT_EQ(failure.Error(), c.error);
        EXPECT_EQ(
            std::string(failure.what()),
            std::string("Exception of type 'Brindlewave.Bluetooth.Pairing.BtPairingException' "
                        "was thrown., error=") +
                c.name);
    }
    EXPECT_EQ(ToString(static_cast<BtPairingError>(42)), "42");
}

TEST(PairingTypesTest, APairingRefusalCarriesThePlatformStatus) {
    try {
        throw BtPairingFailedException(plat::devices::DevicePairingResultStatus::RejectedByHandler);
    } catch (const BtPairingException& failure) {
        EXPECT_EQ(failure.Error(), BtPairingError::PairingFailed);
        EXPECT_EQ(failure.TypeName(), "Brindlewave.Bluetooth.Pairing.BtPairingFailedException");
        const auto& refused = dynamic_cast<const BtPairingFailedException&>(failure);
        EXPECT_EQ(refused.Status(), plat::devices::DevicePairingResultStatus::RejectedByHandler);
    }
}

TEST(PairingTypesTest, RecordsAreSharedObjectsThatStartEmpty) {
    auto record = std::make_shared<PairingDeviceInfo>();
    EXPECT_TRUE(record->ServiceUuids.empty());
    EXPECT_EQ(record->Type, BluetoothType::CLASSIC);
    record->Id = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-5d:2e:11:44:55:66";
    record->Type = BluetoothType::LE;
    EXPECT_EQ(record->ToString(),
              "PairingDeviceInfo(BluetoothLE#BluetoothLE00:1a:7d:da:71:13-5d:2e:11:44:55:66)");
    EXPECT_EQ(static_cast<int>(BluetoothType::LE), 1);
}

TEST(PairingTypesTest, TheConfigurationStartsOnAndIsOnePerContainer) {
    plat::ioc::Container container;
    container.Register(plat::ioc::Component<BtPairingConfig>());
    auto config = container.Resolve<BtPairingConfig>();
    EXPECT_EQ(container.Resolve<BtPairingConfig>(), config);
    EXPECT_TRUE(config->WatcherAutoContinue());
    EXPECT_TRUE(config->ConnectBeforePairing());
    EXPECT_TRUE(config->WaitForSdpPostPairing());
    config->SetConnectBeforePairing(false);
    EXPECT_FALSE(container.Resolve<BtPairingConfig>()->ConnectBeforePairing());
    EXPECT_EQ(static_cast<std::uint32_t>(BtPairingConfig::GetSupportedPairingKinds()), 15U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
