/*
 * Runs the device and GATT session factories against a simulated Bluetooth platform whose loop and
 * clock the tests drive by hand. Opens go through a factory, Drain runs the loop until the proxy
 * is there, and the results are judged by pointer identity, by the simulator's open counts and by
 * the private texts the factories logged. Devices opened by id are shared and counted, and their
 * release is queued work, so the loop must run between a Dispose and the count that follows.
 * Devices opened by address and sessions belong to one caller and close inside Dispose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Factories/AbandonedOperations.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "SimFixture.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::Bluetooth {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::sim::SimOperation;

class DeviceFactoryTest : public Testing::SimFixture {
protected:
    // The private values the factories logged, in order.
    [[nodiscard]] std::vector<std::string> PrivateTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : log->Lines()) {
            if (line.is_private) {
                texts.push_back(line.pii);
            }
        }
        return texts;
    }
    // Matches whole texts, so "id=X" does not also count "created new for id=X".
    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        const auto texts = PrivateTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    [[nodiscard]] std::size_t OpenDevices() const { return sim->OpenCounts().Devices; }

    // Declared before the factory, so recording starts before the factory exists and ends after it
    // is gone.
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<BtDeviceFactory> factory = std::make_shared<BtDeviceFactory>();
};

TEST_F(DeviceFactoryTest, HoldersOfOneIdShareOneDeviceUntilTheLastLetsGo) {
    const auto id = ClassicId();
    // Both requests start before either is drained, so the second must join the first open rather
    // than find a finished one.
    auto firstRequest = factory->FromIdAsync(id);
    auto secondRequest = factory->FromIdAsync(id);
    const auto first = Drain(firstRequest);
    const auto second = Drain(secondRequest);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(OpenDevices(), 1U);
    EXPECT_EQ(Calls(SimOperation::BluetoothDeviceFromId).size(), 1U);
    // Every request logs the id, but only one creates a device; the other raises the count to 2.
    EXPECT_EQ(Logged("id=" + id), 2U);
    EXPECT_EQ(Logged("created new for id=" + id), 1U);
    EXPECT_EQ(Logged("added ref for id=" + id + ", refs=2"), 1U);

    // Both names hold the same pointer, so it is the number of Dispose calls that counts: 2 refs,
    // then 1, then 0. The device has to stay usable at 1.
    first->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("remaining 1 refs for key=" + id), 1U);
    EXPECT_EQ(OpenDevices(), 1U);
    EXPECT_EQ(second->Name(), "Pixel Classic");

    second->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("remaining 0 refs for key=" + id), 1U);
    EXPECT_EQ(OpenDevices(), 0U);
    // The pointer is still valid after the last release, but the proxy now answers with an empty
    // name.
    EXPECT_EQ(second->Name(), "");
}

TEST_F(DeviceFactoryTest, AnOpenAfterTheLastDisposeGetsANewDevice) {
    const auto id = ClassicId();
    const auto old = Drain(factory->FromIdAsync(id));
    old->Dispose();
    // No drain between: the release is already queued ahead of the open.
    auto reopening = factory->FromIdAsync(id);
    const auto renewed = Drain(reopening);
    ASSERT_NE(renewed, nullptr);
    // The test still holds the old proxy, so the new one cannot reuse its memory and the pointer
    // comparison means something.
    EXPECT_NE(renewed, old);
    EXPECT_EQ(renewed->Name(), "Pixel Classic");
    EXPECT_EQ(OpenDevices(), 1U);
    EXPECT_EQ(Logged("created new for id=" + id), 2U);
    renewed->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(OpenDevices(), 0U);
}

TEST_F(DeviceFactoryTest, IdsThatDifferInCaseAreDifferentEntries) {
    const auto id = ClassicId();
    auto shouted = id;
    const auto dash = shouted.rfind('-');
    // Upper-cases only the part from the last dash on and leaves the prefix as it was. The
    // parameter is unsigned char because toupper is undefined for negative values.
    std::transform(shouted.begin() + static_cast<std::ptrdiff_t>(dash), shouted.end(),
                   shouted.begin() + static_cast<std::ptrdiff_t>(dash),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Guards the test itself: a tail without letters would come out unchanged, and both opens
    // would then share one device.
    ASSERT_NE(shouted, id);
    const auto lower = Drain(factory->FromIdAsync(id));
    const auto upper = Drain(factory->FromIdAsync(shouted));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(OpenDevices(), 2U);
    lower->Dispose();
    upper->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(OpenDevices(), 0U);
}

TEST_F(DeviceFactoryTest, OpensByAddressAreNeitherSharedNorCached) {
    const auto shared = Drain(factory->FromIdAsync(ClassicId()));
    const auto a = Drain(factory->FromBluetoothAddressAsync(kClassic));
    const auto b = Drain(factory->FromBluetoothAddressAsync(kClassic));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, shared);
    // One shared device plus one for each of the two opens by address.
    EXPECT_EQ(OpenDevices(), 3U);
    EXPECT_EQ(Logged("address=A4C3F0112233"), 2U);
    a->Dispose();
    // No loop run is needed here, as a device opened by address closes within Dispose. The other
    // two must not notice.
    EXPECT_EQ(OpenDevices(), 2U);
    EXPECT_EQ(b->Name(), "Pixel Classic");
    EXPECT_EQ(shared->Name(), "Pixel Classic");
    b->Dispose();
    shared->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(OpenDevices(), 0U);
    // An address the simulator has no device for gives null, not an exception.
    EXPECT_EQ(Drain(factory->FromBluetoothAddressAsync(0x010203040506ULL)), nullptr);
}

TEST_F(DeviceFactoryTest, AnOpenThatGivesNothingOrFailsCachesNothing) {
    const auto id = ClassicId();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool fails;
    };
    // Each arrangement affects only the next open, so the follow-up open in the same round
    // succeeds.
    const std::vector<Case> cases{
        {"none", [this] { sim->ReturnNull(SimOperation::BluetoothDeviceFromId); }, false},
        {"failure",
         [this] {
             sim->FailNext(SimOperation::BluetoothDeviceFromId,
                           static_cast<std::int32_t>(0x800710DF));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto opening = factory->FromIdAsync(id);
        if (c.fails) {
            EXPECT_THROW((void)Drain(opening), plat::PlatformException);
        } else {
            EXPECT_EQ(Drain(opening), nullptr);
        }
        // The lock is free and nothing was cached: the next open tries the platform again.
        const auto next = Drain(factory->FromIdAsync(id));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(OpenDevices(), 1U);
        // Empties the cache again, so the next case really reaches the platform instead of sharing
        // this device.
        next->Dispose();
        loop->RunUntilIdle();
    }
    // Only the exception logs a failure; the null answer does not. The two creations are the
    // follow-up opens, one per case.
    EXPECT_EQ(Logged("failed getting id=" + id), 1U);
    EXPECT_EQ(Logged("created new for id=" + id), 2U);
}

TEST_F(DeviceFactoryTest, AnAbandonedOpenThatSucceedsLaterIsDisposed) {
    sim->Delay(SimOperation::BluetoothDeviceFromId, 5s);
    auto opening = factory->FromIdAsync(ClassicId());
    loop->RunUntilIdle();
    // Proves the open is still pending; otherwise the late path would not be tested.
    ASSERT_FALSE(opening.IsCompleted());
    // From here nobody collects the result, so the device must be closed by the continuation once
    // the open succeeds.
    AbandonedOperations::DisposeLate(opening);
    Advance(5s);
    EXPECT_TRUE(opening.IsCompleted());
    EXPECT_EQ(OpenDevices(), 0U);

    // The same for a plain proxy and a GATT session.
    sim->Delay(SimOperation::BluetoothDeviceFromAddress, 5s);
    AbandonedOperations::DisposeLate(factory->FromBluetoothAddressAsync(kClassic));
    sim->Delay(SimOperation::GattSessionFromId, 5s);
    AbandonedOperations::DisposeLate(GattSessionFactory().FromDeviceId(LeId()));
    // Lets both opens get under way before the clock moves, so that advancing by their delay
    // finishes them.
    loop->RunUntilIdle();
    Advance(5s);
    EXPECT_EQ(OpenDevices(), 0U);
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
}

TEST_F(DeviceFactoryTest, TheLeFactorySharesByIdToo) {
    BleDeviceFactory leFactory;
    const auto id = LeId();
    auto firstRequest = leFactory.FromIdAsync(id);
    auto secondRequest = leFactory.FromIdAsync(id);
    const auto first = Drain(firstRequest);
    EXPECT_EQ(Drain(secondRequest), first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "Pixel LE");
    const auto plain = Drain(leFactory.FromBluetoothAddressAsync(kLe));
    EXPECT_NE(plain, first);
    // One shared device for the two id requests and one plain device for the address.
    EXPECT_EQ(OpenDevices(), 2U);
    plain->Dispose();
    first->Dispose();
    loop->RunUntilIdle();
    // The plain device is gone, while the shared one has given back 1 of its 2 refs and stays
    // open.
    EXPECT_EQ(OpenDevices(), 1U);
    // Gives back the second request's ref through the same pointer.
    first->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(OpenDevices(), 0U);
    EXPECT_EQ(Logged("remaining 0 refs for key=" + id), 1U);
}

TEST_F(DeviceFactoryTest, GattSessionsAreNewPerCallAndNotLogged) {
    GattSessionFactory sessions;
    // Compares the total number of log lines, so a line of any kind written by the session factory
    // would fail the test.
    const auto before = log->Lines().size();
    const auto a = Drain(sessions.FromDeviceId(LeId()));
    const auto b = Drain(sessions.FromDeviceId(LeId()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(sim->OpenCounts().Sessions, 2U);
    EXPECT_EQ(log->Lines().size(), before);
    a->SetMaintainConnection(true);
    EXPECT_TRUE(a->MaintainConnection());
    a->Dispose();
    b->Dispose();
    // Sessions have no count or queue behind them: both are closed as soon as Dispose returns.
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
    sim->ReturnNull(SimOperation::GattSessionFromId);
    EXPECT_EQ(Drain(sessions.FromDeviceId(LeId())), nullptr);
}

TEST(DeviceFactoryContainerTest, OneFactoryOfEachKindPerContainer) {
    plat::ioc::Container container;
    container.Register(plat::ioc::Component<BtDeviceFactory>().For<IBtDeviceFactory>(),
                       plat::ioc::Component<BleDeviceFactory>().For<IBleDeviceFactory>(),
                       plat::ioc::Component<GattSessionFactory>().For<IGattSessionFactory>());
    // Two resolves must give the same factory, since sharing by id works only among callers of one
    // factory.
    EXPECT_EQ(container.Resolve<IBtDeviceFactory>(), container.Resolve<IBtDeviceFactory>());
    EXPECT_NE(container.Resolve<IBleDeviceFactory>(), nullptr);
    EXPECT_NE(container.Resolve<IGattSessionFactory>(), nullptr);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth
