/*
 * Loads simulator scenarios from JSON text and checks what a valid fixture builds, which documents
 * are refused and how an environment variable installs a scenario for the whole process. Each load
 * uses options that point to the fixture's manual clock and loop, so device calls finish only
 * after a drain. An installed scenario replaces the global platform while it lives, so its scope
 * decides when the earlier one returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../../tests/BluetoothTestSupport.h"
#include "SimTestSupport.h"
#include "plat/bluetooth/sim/SimScenario.h"

namespace plat::bluetooth::sim {
namespace {

// Reads the whole file into a string. A file that cannot be opened gives an empty string, which
// Load rejects like the first entry of the bad fixtures. The build has to define the directory
// macro as a string literal.
std::string Fixture() {
    std::ifstream file(std::string(BLUETOOTH_SIM_TEST_DATA_DIR) + "/phone.json");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SimScenarioTest : public ::testing::Test {
protected:
    // Returns new options on the shared clock and loop, so one drain serves whatever a test has
    // loaded.
    SimPlatformOptions Options() {
        SimPlatformOptions options;
        options.Clock = clock;
        options.Context = loop;
        return options;
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualLoop> loop = ManualLoop::Create();
};

TEST_F(SimScenarioTest, AFixtureBuildsPhonesServicesAndPeers) {
    const auto scenario = SimScenario::Load(Fixture(), Options());
    // Waited for before the loop is drained, so loading must become ready without any work on that
    // loop.
    ASSERT_TRUE(scenario->WhenReady().WaitFor(bluetooth::testing::kDeadline));
    loop->RunUntilIdle();
    ASSERT_EQ(scenario->Phones().size(), 1U);
    const auto& phone = scenario->Phones().front();
    EXPECT_EQ(phone->DeviceId(BluetoothTransport::Classic),
              "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:11:22:33");
    EXPECT_TRUE(phone->IsPaired(BluetoothTransport::Classic));
    const auto record =
        scenario->Platform()->Store()->Find(phone->DeviceId(BluetoothTransport::LowEnergy));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name, "Test Phone LE");

    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    auto device = scenario->Platform()->BluetoothLEDeviceFromIdAsync(
        phone->DeviceId(BluetoothTransport::LowEnergy));
    // Without this drain the open would not have finished, and device.Get() below needs its value.
    loop->RunUntilIdle();
    auto services = device.Get()->GetGattServicesAsync(BluetoothCacheMode::Uncached);
    loop->RunUntilIdle();
    EXPECT_EQ(services.Get()->Services.size(), 3U);
    auto gatt = phone->Gatt();
    // RfcommServiceId serves here just to expand a 16-bit id to a full UUID; 0x2A24 names a GATT
    // characteristic, not an RFCOMM service.
    EXPECT_EQ(gatt->Value(RfcommServiceId::FromShortId(0x2A24).Uuid()),
              (Bytes{'P', 'i', 'x', 'e', 'l', ' ', '9'}));
    // Asked after the uncached query, so the cache must now hold the same three services.
    auto cached = device.Get()->GetGattServicesAsync(BluetoothCacheMode::Cached);
    loop->RunUntilIdle();
    EXPECT_EQ(cached.Get()->Services.size(), 3U);
    EXPECT_TRUE(scenario->Connections(0, RfcommServiceId::FromShortId(4402)).empty());
}

TEST_F(SimScenarioTest, BadFixturesAreArgumentErrors) {
    // The entries run from text that is not JSON, through wrong types and missing addresses, to
    // documents in which a single address, attribute key or UUID cannot be read.
    for (const auto* bad : {
             "",
             "{",
             "[]",
             "{\"phones\": 3}",
             "{\"phones\": [{}]}",
             "{\"phones\": [{\"classicAddress\": \"nope\", \"leAddress\": \"5d:2e:11:44:55:66\"}]}",
             "{\"adapter\": \"x\", \"phones\": []}",
             "{\"phones\": [{\"classicAddress\": \"a4:c3:f0:11:22:33\", \"leAddress\": "
             "\"5d:2e:11:44:55:66\", \"ancs\": {\"notifications\": [{\"uid\": 1, "
             "\"attributes\": {\"x\": \"y\"}}]}}]}",
             "{\"phones\": [{\"classicAddress\": \"a4:c3:f0:11:22:33\", \"leAddress\": "
             "\"5d:2e:11:44:55:66\", \"echo\": {\"service\": \"no\", \"characteristic\": "
             "\"no\"}}]}",
         }) {
        EXPECT_THROW((void)SimScenario::Load(bad, Options()), ArgumentException) << bad;
    }
}

TEST_F(SimScenarioTest, TheEnvironmentVariableInstallsTheScenario) {
    ::unsetenv(SimScenario::kEnvironmentVariable);
    // With the variable unset the call returns null and installs nothing; it is cleared first
    // because the shell running the test may have set it.
    EXPECT_EQ(SimScenario::InstallFromEnvironment(Options()), nullptr);
    const auto before = Platform();
    const std::string path = std::string(BLUETOOTH_SIM_TEST_DATA_DIR) + "/phone.json";
    ::setenv(SimScenario::kEnvironmentVariable, path.c_str(), 1);
    {
        const auto scenario = SimScenario::InstallFromEnvironment(Options());
        ASSERT_NE(scenario, nullptr);
        EXPECT_EQ(Platform(), scenario->Platform());
        EXPECT_EQ(devices::Enumeration(), scenario->Platform()->Store());
        ASSERT_TRUE(scenario->WhenReady().WaitFor(bluetooth::testing::kDeadline));
        // Undelivered work would hold the simulator (the loop is its context).
        loop->RunUntilIdle();
    }
    // Leaving the block destroyed the scenario, which has to put back the very platform object
    // that was current before.
    EXPECT_EQ(Platform(), before);
    ::setenv(SimScenario::kEnvironmentVariable, "/nonexistent/phone.json", 1);
    // A variable that names a missing file is an error, unlike an unset one.
    EXPECT_THROW((void)SimScenario::InstallFromEnvironment(Options()), IOException);
    ::unsetenv(SimScenario::kEnvironmentVariable);
}

}  // namespace
}  // namespace plat::bluetooth::sim
