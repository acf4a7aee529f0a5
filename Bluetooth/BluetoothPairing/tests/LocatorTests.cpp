#include <gtest/gtest.h>

#include <memory>

#include "BluetoothPairing/PairingDeviceLocator.h"
#include "PairingTestSupport.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using Testing::Candidate;

class LocatorTest : public ::testing::Test {
protected:
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitFor(
        const std::string& name, plat::CancellationToken token = plat::CancellationToken::None()) {
        return locator.WaitForDevice(watcher, predicates.GetMatchNamePredicate(name), token);
    }

    PairingDeviceLocator locator;
    PairingDevicePredicateProvider predicates;
    std::shared_ptr<Testing::ListedDevices> watcher = std::make_shared<Testing::ListedDevices>();
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(LocatorTest, TwoMatchesAtOnceGiveNoneAtOnceAndLeaveNoHandler) {
    watcher->devices = {Candidate("1", "Pixel"), Candidate("2", "Pixel")};
    const auto found = WaitFor("Pixel");
    ASSERT_TRUE(found.IsCompleted());
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_EQ(watcher->devicesChanged.HandlerCount(), 0U);
}

TEST_F(LocatorTest, TheFirstPublishWithAMatchEndsTheWait) {
    const auto single = Candidate("1", "Pixel");
    const auto waiting = WaitFor("Pixel");
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_EQ(Testing::CountLogged(log, "device was not found, waiting for new devices"), 1U);
    watcher->Publish({Candidate("0", "Other")});
    EXPECT_FALSE(waiting.IsCompleted());
    watcher->Publish({Candidate("0", "Other"), single});
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Get(), single);
    EXPECT_EQ(watcher->devicesChanged.HandlerCount(), 0U);
    // A late publish changes nothing.
    watcher->Publish({Candidate("3", "Pixel")});
}

TEST_F(LocatorTest, TwoMatchesInTheFirstPublishGiveNone) {
    const auto waiting = WaitFor("Pixel");
    watcher->Publish({Candidate("1", "Pixel"), Candidate("2", "Pixel")});
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Get(), nullptr);
    EXPECT_EQ(Testing::CountLogged(log, "Found 2 devices"), 1U);
    EXPECT_EQ(watcher->devicesChanged.HandlerCount(), 0U);
}

TEST_F(LocatorTest, ACancelledWaitGivesNoneAndDetaches) {
    plat::CancellationTokenSource source;
    const auto waiting = WaitFor("Pixel", source.Token());
    source.Cancel();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Get(), nullptr);
    EXPECT_EQ(Testing::CountLogged(log, "cancelled"), 1U);
    EXPECT_EQ(watcher->devicesChanged.HandlerCount(), 0U);
}

TEST_F(LocatorTest, TwoWaitsAtOnceEachGetTheirOwnDevice) {
    const auto pixel = Candidate("1", "Pixel");
    const auto galaxy = Candidate("2", "Galaxy");
    const auto first = WaitFor("Pixel");
    const auto second = WaitFor("Galaxy");
    watcher->Publish({galaxy});
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(second.Get(), galaxy);
    EXPECT_FALSE(first.IsCompleted());
    watcher->Publish({galaxy, pixel});
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_EQ(first.Get(), pixel);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
