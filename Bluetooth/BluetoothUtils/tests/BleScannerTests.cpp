/*
 * Drives a BLE scanner against a simulated radio: the phone advertises, the manual loop delivers,
 * the scanner handles the advertisement on the Bluetooth thread, and a DeviceFound handler records
 * it for the test to read. The platform is swapped for a forwarding one that exposes the watcher
 * the scanner was given. Two queues lie between an advertisement and its event, so a test has to
 * run the loop first and then flush the Bluetooth thread. Blocking that thread on a gate lets a
 * test slip a stop or a dispose in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "SimFixture.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::Bluetooth {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothLEAdvertisement;
using plat::bluetooth::BluetoothLEAdvertisementFilter;
using plat::bluetooth::BluetoothLEScanningMode;
using plat::bluetooth::IAdvertisementWatcher;
using Threading::BtThreading;
using UiCommon::level_enum;

// Keeps the scanner's filter to itself, so that every advertisement reaches the scanner and its
// own name check shows; and can make Start fail.
class InspectedWatcher final : public IAdvertisementWatcher {
public:
    explicit InspectedWatcher(std::shared_ptr<IAdvertisementWatcher> inner)
        : _inner(std::move(inner)) {}

    // Null lets Start go through. Once set it stays set, so each later Start throws too until a
    // test overwrites it.
    std::exception_ptr startFailure;
    // What the scanner last asked for. A LocalName without a value means that it searches for no
    // particular name.
    BluetoothLEAdvertisementFilter filter;

    BluetoothLEScanningMode ScanningMode() const override { return _inner->ScanningMode(); }
    void SetScanningMode(BluetoothLEScanningMode mode) override { _inner->SetScanningMode(mode); }
    BluetoothLEAdvertisementFilter AdvertisementFilter() const override { return filter; }
    void SetAdvertisementFilter(BluetoothLEAdvertisementFilter newFilter) override {
        filter = std::move(newFilter);
    }
    plat::bluetooth::BluetoothLEAdvertisementWatcherStatus Status() const override {
        return _inner->Status();
    }
    void Start() override {
        if (startFailure) {
            // Thrown before the inner Start is reached, so the simulated watcher is left as it
            // was.
            std::rethrow_exception(startFailure);
        }
        _inner->Start();
    }
    void Stop() override { _inner->Stop(); }
    plat::Event<const plat::bluetooth::BluetoothLEAdvertisementReceivedEventArgs&>& Received()
        override {
        return _inner->Received();
    }
    plat::Event<const plat::bluetooth::BluetoothLEAdvertisementWatcherStoppedEventArgs&>& Stopped()
        override {
        return _inner->Stopped();
    }

private:
    std::shared_ptr<IAdvertisementWatcher> _inner;
};

// Passes each call on to the wrapped platform and steps in only at watcher creation, where it puts
// an InspectedWatcher around the real one and remembers it.
class InspectingPlatform final : public plat::bluetooth::IBluetoothPlatform {
public:
    explicit InspectingPlatform(std::shared_ptr<plat::bluetooth::IBluetoothPlatform> inner)
        : _inner(std::move(inner)) {}

    // Null until a watcher has been created, and replaced by each further one. The scanner's
    // constructor creates its watcher, so tests read this right after making a scanner and see
    // that scanner's own.
    std::shared_ptr<InspectedWatcher> lastWatcher;

    plat::Task<std::shared_ptr<plat::bluetooth::IBluetoothDevice>> BluetoothDeviceFromIdAsync(
        std::string id) override {
        return _inner->BluetoothDeviceFromIdAsync(std::move(id));
    }
    plat::Task<std::shared_ptr<plat::bluetooth::IBluetoothDevice>>
    BluetoothDeviceFromBluetoothAddressAsync(std::uint64_t address) override {
        return _inner->BluetoothDeviceFromBluetoothAddressAsync(address);
    }
    plat::Task<std::shared_ptr<plat::bluetooth::IBluetoothLEDevice>> BluetoothLEDeviceFromIdAsync(
        std::string id) override {
        return _inner->BluetoothLEDeviceFromIdAsync(std::move(id));
    }
    plat::Task<std::shared_ptr<plat::bluetooth::IBluetoothLEDevice>>
    BluetoothLEDeviceFromBluetoothAddressAsync(std::uint64_t address) override {
        return _inner->BluetoothLEDeviceFromBluetoothAddressAsync(address);
    }
    plat::Task<std::shared_ptr<plat::bluetooth::IGattSession>> GattSessionFromDeviceIdAsync(
        std::string id) override {
        return _inner->GattSessionFromDeviceIdAsync(std::move(id));
    }
    std::shared_ptr<IAdvertisementWatcher> CreateAdvertisementWatcher() override {
        lastWatcher = std::make_shared<InspectedWatcher>(_inner->CreateAdvertisementWatcher());
        return lastWatcher;
    }
    plat::Task<std::vector<std::shared_ptr<plat::bluetooth::IRadio>>> GetRadiosAsync() override {
        return _inner->GetRadiosAsync();
    }
    plat::Task<std::shared_ptr<plat::bluetooth::IBluetoothAdapter>> GetDefaultAdapterAsync()
        override {
        return _inner->GetDefaultAdapterAsync();
    }

private:
    std::shared_ptr<plat::bluetooth::IBluetoothPlatform> _inner;
};

// One DeviceFound event. The advertisement is copied, since the handler only gets a reference to
// it.
struct Found {
    std::uint64_t address;
    BluetoothLEAdvertisement advertisement;
    // Has to be taken inside the handler; afterwards nothing tells which thread raised the event.
    bool onBluetoothThread;
};

class BleScannerTest : public Testing::SimFixture {
protected:
    std::shared_ptr<BleScanner> MakeScanner(bool passive = false) {
        // The handler added below captures the fixture, so tests dispose the scanner before the
        // fixture goes away.
        auto scanner = std::make_shared<BleScanner>(std::make_shared<BleUtils>(), passive);
        (void)scanner->DeviceFound().Add(
            [this](std::uint64_t address, const BluetoothLEAdvertisement& advertisement) {
                // The vector has no lock. Tests read it after a Flush, whose wait orders the
                // handler's write before the read.
                found.push_back({address, advertisement, dispatcher->HasThreadAccess()});
            });
        return scanner;
    }
    // Delivers what the simulator heard, then waits until the Bluetooth thread handled it.
    void Deliver() {
        // The loop must run first, as it is what passes the advertisement on to the Bluetooth
        // thread. Flushed first, the marker could finish before there was anything to handle.
        loop->RunUntilIdle();
        Flush();
    }
    // Async work interleaves at its awaits, so only a blocking item holds the thread.
    static void BlockBluetoothThread(const plat::TaskCompletionSource<void>& gate) {
        // The gate is captured by value, and the copy shares its state with the test's own, so
        // SetResult there releases the thread here. The time limit frees the thread even if a test
        // leaves early without setting the gate.
        BtThreading::Post([gate] {
            (void)gate.GetTask().WaitFor(30s);
            return plat::CompletedTask();
        });
    }
    static void Flush() {
        // The marker queues behind the earlier items, so its completion means that each of them
        // has had its turn. An item suspended at an await may still be unfinished.
        auto marker = BtThreading::PostAsync([] { return plat::CompletedTask(); });
        ASSERT_TRUE(marker.WaitFor(30s));
    }
    // Private lines are matched on their pii text, and only from its beginning; lines not flagged
    // as private are left out even if their text would match.
    [[nodiscard]] std::vector<Brindlewave::Testing::LoggedLine> PrivateLines(
        const std::string& prefix) const {
        std::vector<Brindlewave::Testing::LoggedLine> lines;
        for (const auto& line : log->Lines()) {
            if (line.is_private && line.pii.starts_with(prefix)) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Counts matching lines, not occurrences: a line that holds the text twice counts once.
    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        const auto texts = log->Texts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    // Takes the platform current at this moment as the one to forward to, before the next member
    // installs the wrapper in its place.
    std::shared_ptr<InspectingPlatform> platform =
        std::make_shared<InspectingPlatform>(plat::bluetooth::Platform());
    plat::bluetooth::ScopedBluetoothPlatform inspected{platform};
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> dispatcher =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    // Must stay below dispatcher: members are initialised in the order of declaration, and this
    // one takes the finished dispatcher.
    Threading::ScopedBtDispatcher onBluetoothThread{dispatcher};
    std::vector<Found> found;
};

TEST_F(BleScannerTest, ScansActivelyByDefaultAndPassivelyWhenAsked) {
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive);
        auto scanner = MakeScanner(passive);
        EXPECT_EQ(platform->lastWatcher->ScanningMode(),
                  passive ? BluetoothLEScanningMode::Passive : BluetoothLEScanningMode::Active);
        // The log spans both rounds, yet each count is 1, because the two scanners write different
        // texts.
        EXPECT_EQ(Logged(passive ? "passive=true" : "passive=false"), 1U);
        scanner->Dispose();
    }
    // As the composition builds it: a new scanner per request, "passive" as a named argument.
    plat::ioc::Container container;
    container.Register(plat::ioc::Component<BleUtils>().For<IBleUtils>(),
                       plat::ioc::Component<BleScanner>().For<IBleScanner>().LifestyleTransient());
    plat::ioc::Arguments passive;
    passive.Add("passive", true);
    const auto composed = container.Resolve<IBleScanner>(passive);
    EXPECT_EQ(platform->lastWatcher->ScanningMode(), BluetoothLEScanningMode::Passive);
    // Resolved without arguments, the second scanner is a new object and active again, so the
    // named argument applied to the first request alone.
    EXPECT_NE(container.Resolve<IBleScanner>(), composed);
    EXPECT_EQ(platform->lastWatcher->ScanningMode(), BluetoothLEScanningMode::Active);
    container.Dispose();
}

// The 35-letter name is cut to 29 letters, and the comparison is for equality with the cut name. A
// phone sending all 35 is therefore turned down although its name begins with the 29, and one
// sending exactly 29 is found.
TEST_F(BleScannerTest, ALongNameIsCutForTheFilterAndOnlyTheCutNameMatches) {
    const std::string name(35, 'n');
    const std::string cut(29, 'n');
    const auto uuid = plat::Guid::NewGuid();
    auto scanner = MakeScanner();
    scanner->SearchDevice(name);
    EXPECT_EQ(platform->lastWatcher->filter.LocalName, cut);

    phone->Advertise(name, {}, -50);
    Deliver();
    EXPECT_TRUE(found.empty());
    const auto mismatches = PrivateLines("name not exact match ");
    ASSERT_EQ(mismatches.size(), 1U);
    // The name searched for comes first and the one received second.
    EXPECT_EQ(mismatches[0].pii, "name not exact match " + cut + " != " + name);
    EXPECT_EQ(mismatches[0].level, level_enum::trace);

    phone->Advertise(cut, {uuid}, -42);
    Deliver();
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].address, kLe);
    EXPECT_EQ(found[0].advertisement.LocalName, cut);
    EXPECT_EQ(found[0].advertisement.ServiceUuids, std::vector<plat::Guid>{uuid});
    EXPECT_TRUE(found[0].onBluetoothThread);
    EXPECT_EQ(PrivateLines(cut + ", 0x5D2E11445566, rssi=-42db, " + uuid.ToString()).size(), 1U);

    // A second search on the started watcher keeps the filter and the expected name.
    scanner->SearchDevice(std::string("other"));
    EXPECT_EQ(platform->lastWatcher->filter.LocalName, cut);
    scanner->Dispose();
    loop->RunUntilIdle();
}

// Covers the gap between the radio hearing something and the Bluetooth thread handling it: an
// advertisement already queued when the search ends must not raise DeviceFound.
TEST_F(BleScannerTest, AnAdvertisementAlreadyReceivedIsDroppedAfterTheStop) {
    auto scanner = MakeScanner();
    scanner->SearchDevice(std::nullopt);
    EXPECT_FALSE(platform->lastWatcher->filter.LocalName.has_value());
    // Hold the Bluetooth thread so the advertisement waits there until after the stop.
    plat::TaskCompletionSource<void> gate;
    BlockBluetoothThread(gate);
    phone->Advertise("anything", {}, -60);
    // Runs the loop alone. Deliver would also flush, and the marker would be stuck behind the item
    // that holds the thread.
    loop->RunUntilIdle();
    scanner->StopSearch();
    gate.SetResult();
    Flush();
    EXPECT_TRUE(found.empty());
    // Shows that the queued advertisement did reach the scanner and was dropped there; an empty
    // list alone would also fit one that never arrived.
    EXPECT_EQ(Logged("Search already stopped"), 1U);

    // Disposed, it raises nothing either.
    scanner->SearchDevice(std::nullopt);
    // The first gate is already set and would no longer hold the thread.
    plat::TaskCompletionSource<void> secondGate;
    BlockBluetoothThread(secondGate);
    phone->Advertise("anything", {}, -60);
    loop->RunUntilIdle();
    scanner->Dispose();
    secondGate.SetResult();
    Flush();
    EXPECT_TRUE(found.empty());
}

// InvalidOperationException counts as a known failure, so the search returns normally and leaves
// an error line; std::runtime_error does not and reaches the caller. The second search gets as far
// as Start again, so a swallowed failure does not mark the scanner as started.
TEST_F(BleScannerTest, AKnownFailureWhileStartingIsLoggedAndSwallowedAndOthersPropagate) {
    auto scanner = MakeScanner();
    platform->lastWatcher->startFailure =
        std::make_exception_ptr(plat::InvalidOperationException("radio busy"));
    scanner->SearchDevice(std::string("Pixel"));
    const auto lines = log->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.level == level_enum::err &&
               line.line.find("got exception ") != std::string::npos &&
               line.line.find("radio busy") != std::string::npos;
    }));
    platform->lastWatcher->startFailure = std::make_exception_ptr(std::runtime_error("unknown"));
    EXPECT_THROW(scanner->SearchDevice(std::string("Pixel")), std::runtime_error);
    scanner->Dispose();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth
