/*
 * Checks how a monitor turns connection lengths and pairing changes into counters and flags about
 * the state of the Bluetooth stack. Times are passed in as arguments, so a session of 45 seconds
 * costs no waiting. The Windows 10 cases share a pairing state with the monitor, which both reads
 * it and writes to it, so leftovers there can change a later verdict. The Windows 11 case shows a
 * monitor that ignores the sessions and keeps a single flag.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "BleClient/BleHealthMonitor.h"

namespace Brindlewave::Bluetooth::BleClient {
namespace {

using namespace std::chrono_literals;

class HealthMonitorWin10Test : public ::testing::Test {
protected:
    // One connection of `duration`, measured from the link coming up to its drop.
    void Session(std::chrono::milliseconds duration) {
        monitor.UpdateDeviceConnectedStats(now);
        now += duration;
        monitor.UpdateDeviceDisconnectedStats(now);
        // Leaves a gap, so that the next connection starts later than this drop.
        now += 1s;
    }

    plat::WallTime now{};
    std::shared_ptr<BlePairingState> pairing = std::make_shared<BlePairingState>();
    // Built from the pairing state above, so it has to be declared after it; the reference below
    // stays valid because this pointer owns the monitor.
    std::shared_ptr<BleHealthMonitorWin10> made =
        BleHealthMonitorWin10::Make(pairing, std::make_shared<BleSettingsDummy>());
    BleHealthMonitorWin10& monitor = *made;
};

// The rows pin both the limits and the number of repeats. A session of 1999 ms is very short and
// one of 2000 ms is short, while 22000 ms is no longer short and clears both counts. The
// thirty-second band lies strictly between 26000 and 40000 ms. Five very short sessions mark the
// phone as unpaired, four short ones mark the stack as stuck, and two in the band mark the
// disconnection bug.
TEST_F(HealthMonitorWin10Test, ConnectionLengthsDriveTheCountersAndFlags) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> sessions;
        int veryShort;
        int shortCount;
        int thirty;
        bool phoneUnpaired;
        bool rpcHang;
        bool disconnectionBug;
    };
    // A longer session also takes a verdict back: 30 s twice gives a count of 2 and sets the bug
    // flag, and a following 45 s brings the count to 0 and clears the flag.
    const std::vector<Case> cases = {
        {"1 s five times", {1s, 1s, 1s, 1s, 1s}, 5, 0, 0, true, false, false},
        {"1 s four times", {1s, 1s, 1s, 1s}, 4, 0, 0, false, false, false},
        {"10 s four times", {10s, 10s, 10s, 10s}, 0, 4, 0, false, true, false},
        {"10 s three times", {10s, 10s, 10s}, 0, 3, 0, false, false, false},
        {"30 s twice", {30s, 30s}, 0, 0, 2, false, false, true},
        {"30 s twice then 45 s", {30s, 30s, 45s}, 0, 0, 0, false, false, false},
        {"exactly 2000 ms", {2000ms}, 0, 1, 0, false, false, false},
        {"just under 2000 ms", {1999ms}, 1, 0, 0, false, false, false},
        {"exactly 22000 ms after shorts", {10s, 1s, 22000ms}, 0, 0, 0, false, false, false},
        {"exactly 26000 ms", {26000ms, 26000ms}, 0, 0, 0, false, false, false},
        {"exactly 40000 ms", {40000ms, 40000ms}, 0, 0, 0, false, false, false},
        {"26001 and 39999 ms", {26001ms, 39999ms}, 0, 0, 2, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pairing state outlives each row. Without the reset, the first row's unpaired phone
        // would fail the second row's expectation and keep the 10 s row from marking the PC.
        pairing->Reset();
        // A new monitor for each row starts with empty counters; this name hides the fixture's own
        // monitor.
        const auto made =
            BleHealthMonitorWin10::Make(pairing, std::make_shared<BleSettingsDummy>());
        auto& fresh = *made;
        fresh.InitConnectionStats();
        for (const auto duration : c.sessions) {
            fresh.UpdateDeviceConnectedStats(now);
            now += duration;
            fresh.UpdateDeviceDisconnectedStats(now);
        }
        EXPECT_EQ(fresh.VeryShortConnectionCounter(), c.veryShort);
        EXPECT_EQ(fresh.ShortConnectionCounter(), c.shortCount);
        EXPECT_EQ(fresh.ThirtySecondConnectionCount(), c.thirty);
        EXPECT_EQ(pairing->WasPhoneUnpaired(), c.phoneUnpaired);
        EXPECT_EQ(fresh.IsWindowsRpcHang(), c.rpcHang);
        // Four short sessions set both the hang and the remembered unpairing, so one column serves
        // for the two checks.
        EXPECT_EQ(fresh.WasPcUnpairedSinceBoot(), c.rpcHang);
        EXPECT_EQ(fresh.IsWindowsDisconnectionBug(), c.disconnectionBug);
        EXPECT_FALSE(fresh.IsWindowsRpcDown());
        fresh.Dispose();
    }
}

// Four sessions of 10 s are enough for the hang flag in the table above. Here the phone is already
// known to be unpaired, which explains the drops, so the PC is not blamed.
TEST_F(HealthMonitorWin10Test, ShortSessionsAfterThePhoneUnpairedDoNotMarkThePc) {
    pairing->SetWasPhoneUnpaired(true);
    for (int i = 0; i < 4; ++i) {
        Session(10s);
    }
    EXPECT_FALSE(monitor.IsWindowsRpcHang());
}

TEST_F(HealthMonitorWin10Test,
       ADisconnectionWithoutAConnectionChangesNothingAndTheFirstTimeIsKept) {
    // No connection time is held yet, so there is no length to sort into a counter.
    monitor.UpdateDeviceDisconnectedStats(now);
    EXPECT_EQ(monitor.VeryShortConnectionCounter() + monitor.ShortConnectionCounter(), 0);
    monitor.UpdateDeviceConnectedStats(now);
    monitor.UpdateDeviceConnectedStats(now + 5s);  // a second report keeps the first time
    monitor.UpdateDeviceDisconnectedStats(now + 10s);
    EXPECT_EQ(monitor.ShortConnectionCounter(), 1);
}

TEST_F(HealthMonitorWin10Test, LosingThePcPairingMarksTheStackStuckForGood) {
    // The change from paired to unpaired is what counts, so the PC has to be paired first; at that
    // point nothing is flagged.
    pairing->SetIsPcPaired(true);
    EXPECT_FALSE(monitor.IsWindowsRpcHang());
    pairing->SetIsPcPaired(false);
    EXPECT_TRUE(monitor.IsWindowsRpcHang());
    // Once the stack counts as stuck, reporting the service as down does not set the second flag.
    monitor.SetWindowsRpcDown();
    EXPECT_FALSE(monitor.IsWindowsRpcDown());
    // Neither fresh statistics nor a new pairing lifts the verdict.
    monitor.InitConnectionStats();
    pairing->SetIsPcPaired(true);
    EXPECT_TRUE(monitor.IsWindowsRpcHang());
}

// Remembers an unpairing from an earlier run.
class UnpairedSinceBoot final : public IBleSettings {
public:
    // Lets the test see how often the monitor stores an unpairing.
    int unpairedSaves = 0;
    void SaveBleWasPaired() override {}
    void SaveBleWasUnpaired() override { ++unpairedSaves; }
    bool WasPcBleEverPaired() const override { return true; }
    bool WasPcBleUnpairedSinceBoot() const override { return true; }
    void SaveBleDeviceId(const std::string&, std::uint64_t) override {}
    std::optional<std::string> GetBleDeviceId(std::uint64_t) const override { return std::nullopt; }
};

// The stored history alone is enough: the flags are set once the monitor is made, with no session
// and no pairing event. The unpairing is also saved once more, although the settings already
// report it.
TEST(HealthMonitorWin10HistoryTest, AnUnpairingRememberedFromBeforeMarksTheStackStuckAtOnce) {
    const auto settings = std::make_shared<UnpairedSinceBoot>();
    const auto monitor = BleHealthMonitorWin10::Make(std::make_shared<BlePairingState>(), settings);
    EXPECT_TRUE(monitor->IsWindowsRpcHang());
    EXPECT_TRUE(monitor->WasPcUnpairedSinceBoot());
    EXPECT_EQ(settings->unpairedSaves, 1);
}

TEST(HealthMonitorWin11Test, OnlyRemembersThatTheServiceWentDown) {
    BleHealthMonitorWin11 monitor;
    monitor.UpdateDeviceConnectedStats({});
    monitor.UpdateDeviceDisconnectedStats(plat::WallTime{} + 1s);
    // Reporting a hang has no effect on this monitor, unlike the down report below, which survives
    // a restart of the statistics.
    monitor.SetWindowsRpcHang();
    EXPECT_FALSE(monitor.IsWindowsRpcHang());
    EXPECT_FALSE(monitor.IsWindowsRpcDown());
    monitor.SetWindowsRpcDown();
    monitor.InitConnectionStats();
    EXPECT_TRUE(monitor.IsWindowsRpcDown());
    EXPECT_FALSE(monitor.IsWindowsDisconnectionBug());
    EXPECT_FALSE(monitor.WasPcUnpairedSinceBoot());
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient
