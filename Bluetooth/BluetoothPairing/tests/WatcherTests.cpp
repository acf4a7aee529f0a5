/*
 * Checks which devices a PairingDeviceWatcher lists as platform events arrive, and how its passes
 * start, stop and restart. The fixture tests put a ManualEnumeration in place of the platform,
 * start a search, raise added, updated, removed and stopped events by hand, then compare
 * GetDevices with counts of DevicesChanged and SearchCompleted. Order matters there: the
 * enumeration must be installed before the watcher searches, and events can be raised once a start
 * has created a platform watcher. The last two tests drive the same watcher from a simulated
 * phone, first on one stepped loop and then across real threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "BluetoothPairing/PairingInfoProviders.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"
#include "plat/EventLoop.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using plat::devices::DeviceInformation;
using plat::devices::DeviceInformationUpdate;
using plat::devices::DeviceProperties;
using Testing::ManualEnumeration;

// The faked devices, the faked updates and the expected property lists share this key. It has to
// match the key the watcher asks for, or readings raised here would look like devices that report
// no signal.
constexpr const char* kSignal = "System.Devices.Aep.SignalStrength";

// Only reports whether the device is paired.
class FixedPairing final : public plat::devices::IDeviceInformationPairing {
public:
    explicit FixedPairing(bool paired) : _paired(paired) {}
    bool IsPaired() const override { return _paired; }
    // Pairing is offered exactly when the device is not yet paired, so the two answers can't
    // contradict each other.
    bool CanPair() const override { return !_paired; }
    plat::devices::DevicePairingProtectionLevel ProtectionLevel() const override {
        return plat::devices::DevicePairingProtectionLevel::Default;
    }
    plat::Task<plat::devices::DevicePairingResult> PairAsync(
        plat::devices::DevicePairingProtectionLevel) override {
        // Thrown straight from the call rather than through the returned task, so a watcher that
        // tried to pair would fail a test at once.
        throw plat::NotSupportedException("not in these tests");
    }
    plat::Task<plat::devices::DeviceUnpairingResult> UnpairAsync() override {
        throw plat::NotSupportedException("not in these tests");
    }
    std::shared_ptr<plat::devices::ICustomPairing> Custom() override { return nullptr; }

private:
    bool _paired;
};

// Without a signal the property is left out altogether, while a signal of 0 is stored as a real
// value. Tests can therefore tell a device that reports nothing from one that reports zero.
DeviceInformation Device(const std::string& id, std::optional<std::int64_t> signal,
                         bool paired = false) {
    DeviceProperties properties;
    if (signal) {
        properties.Set(kSignal, *signal);
    }
    return DeviceInformation(id, "name of " + id,
                             plat::devices::DeviceInformationKind::AssociationEndpoint,
                             std::move(properties), std::make_shared<FixedPairing>(paired));
}

DeviceInformationUpdate SignalUpdate(const std::string& id, std::int64_t signal) {
    DeviceInformationUpdate update;
    update.Id = id;
    update.Properties.Set(kSignal, signal);
    return update;
}

// Everything runs on the test thread: the Bluetooth dispatcher is the default direct one, and
// the manual watchers raise inline.
class WatcherTest : public ::testing::Test {
protected:
    // The body runs after the member initializers, so the enumeration and the recording logger are
    // already in place when the watcher is made. The handlers count raises, not differences: a
    // raise that leaves the list as it was still adds one.
    WatcherTest() {
        watcher = std::make_shared<PairingDeviceWatcher>(
            std::make_shared<BluetoothPairingInfoProvider>(), std::make_shared<DummyAuxiliaryScanner>(),
            config);
        (void)watcher->DevicesChanged().Add([this] { ++changes; });
        (void)watcher->SearchCompleted().Add([this] { ++completions; });
    }

    // Ids come back in the watcher's own order, so comparing with a one-element vector checks both
    // the id and that nothing else is listed.
    [[nodiscard]] std::vector<std::string> Listed() const {
        std::vector<std::string> ids;
        for (const auto& info : watcher->GetDevices()) {
            ids.push_back(info->Id);
        }
        return ids;
    }
    void Start() { watcher->StartSearch().Get(); }
    // Needs a prior Start, because constructing the watcher creates no platform watcher. After an
    // automatic restart, the event goes to the newest platform watcher, not to the one that
    // finished.
    void Add(const DeviceInformation& device) { enumeration->Current().added.Raise(device); }
    void Update(const std::string& id, std::int64_t signal) {
        enumeration->Current().updated.Raise(SignalUpdate(id, signal));
    }

    std::shared_ptr<ManualEnumeration> enumeration = std::make_shared<ManualEnumeration>();
    // Declared after the enumeration it installs and before the watcher. Members are destroyed in
    // reverse, so the watcher goes while the fake platform is still installed.
    plat::devices::ScopedDeviceEnumeration installed{enumeration};
    // Shared with the watcher, so a test can still change a setting after construction, as long as
    // it does so before the step that depends on it.
    std::shared_ptr<BtPairingConfig> config = std::make_shared<BtPairingConfig>();
    std::shared_ptr<PairingDeviceWatcher> watcher;
    int changes = 0;
    int completions = 0;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(WatcherTest, AWatcherAsksForTheSignalFirstAndTheProvidersPropertiesAfter) {
    auto le = std::make_shared<PairingDeviceWatcher>(
        std::make_shared<BlePairingInfoProvider>(nullptr), std::make_shared<DummyAuxiliaryScanner>(),
        config);
    EXPECT_TRUE(watcher->GetDevices().empty());
    le->StartSearch().Get();
    EXPECT_EQ(enumeration->selectors.back(), BlePairingInfoProvider::LE_DEVICE_SELECTOR);
    EXPECT_EQ(enumeration->properties.back(),
              (plat::devices::PropertyNames{kSignal, "System.Devices.Aep.DeviceAddress"}));
    EXPECT_EQ(enumeration->Current().status, plat::devices::DeviceWatcherStatus::Started);
    // The fixture's classic watcher starts while the LE one is still running, so back() now shows
    // the classic request: the signal alone, with no address property after it.
    Start();
    EXPECT_EQ(enumeration->properties.back(), (plat::devices::PropertyNames{kSignal}));
}

TEST_F(WatcherTest, AnUnpairedDeviceIsListedOnlyWhileItsSignalIsLiveAndChanging) {
    struct Step {
        const char* what;
        std::optional<std::int64_t> signal;  // none: a report without a value
        bool listed;
    };
    // The steps build on one history. After -60, -60, -60 the device drops out, and the empty
    // report neither adds a reading nor clears those three. Then -61 breaks the run, 0 hides the
    // device although it differs from -61, and -50 lists it again.
    const std::vector<Step> steps{
        {"one non-zero value", -60, true},
        {"two equal values", -60, true},
        {"three equal values", -60, false},
        {"a report without a value keeps the history", std::nullopt, false},
        {"a different value brings it back", -61, true},
        {"a newest value of 0", 0, false},
        {"live again", -50, true},
    };
    Start();
    Add(Device("a", steps.front().signal));
    EXPECT_EQ(Listed(), std::vector<std::string>{"a"}) << steps.front().what;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        DeviceInformationUpdate update;
        update.Id = "a";
        // A missing reading is sent as a present key with an empty value, unlike Device, which
        // omits the key.
        update.Properties.Set(kSignal, steps[i].signal ? plat::devices::PropertyValue(*steps[i].signal)
                                                       : plat::devices::PropertyValue());
        enumeration->Current().updated.Raise(update);
        EXPECT_EQ(!Listed().empty(), steps[i].listed) << steps[i].what;
    }
    // Seven reports give seven raises, including those that leave the list unchanged, such as the
    // second -60 and the report without a value.
    EXPECT_EQ(changes, static_cast<int>(steps.size()));
    EXPECT_EQ(Testing::CountLogged(log, "no signal info for id=a"), 1U);
}

TEST_F(WatcherTest, PairedDevicesAreListedWithoutAnySignal) {
    Start();
    Add(Device("paired", std::nullopt, true));
    Add(Device("silent", std::nullopt));
    Add(Device("zero", 0));
    EXPECT_EQ(Listed(), std::vector<std::string>{"paired"});
}

TEST_F(WatcherTest, AnIdAddedTwiceIsListedOnceAndUnknownIdsRaiseNothing) {
    Start();
    Add(Device("a", -60));
    Add(Device("a", -60));
    EXPECT_EQ(Listed(), std::vector<std::string>{"a"});
    EXPECT_EQ(changes, 2);
    // Neither an unknown id nor an empty one may create an entry through an update; a device
    // enters the list by being added. The change count stays at 2 to show it.
    enumeration->Current().updated.Raise(SignalUpdate("unknown", -40));
    enumeration->Current().updated.Raise(SignalUpdate("", -40));
    DeviceInformationUpdate gone;
    gone.Id = "unknown";
    enumeration->Current().removed.Raise(gone);
    EXPECT_EQ(changes, 2);
    gone.Id = "a";
    enumeration->Current().removed.Raise(gone);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(changes, 3);
}

TEST_F(WatcherTest, AutoContinueRestartsEachPassAndCarriesTheHistoriesOver) {
    Start();
    for (int pass = 1; pass <= 3; ++pass) {
        // The reference stays on this pass's platform watcher. Once the enumeration completes,
        // Current() gives the next pass's watcher, so the late events below have to go through
        // this reference.
        auto& current = enumeration->Current();
        current.added.Raise(Device("a", -60));
        // Each pass adds one more -60 to the same history: one reading, then two, then three equal
        // ones, so the device is listed in passes 1 and 2 and gone in pass 3.
        EXPECT_EQ(!Listed().empty(), pass < 3) << "pass " << pass;
        current.CompleteEnumeration();
        EXPECT_EQ(current.stops, 1);
        EXPECT_EQ(enumeration->watchers.size(), static_cast<std::size_t>(pass + 1));
        // The old watcher's report still arrives, after the next pass began.
        EXPECT_EQ(completions, pass - 1);
        // SearchCompleted follows the old watcher's stopped report, not the end of its
        // enumeration, which is why the count lags by one until here.
        current.ReportStopped();
        EXPECT_EQ(completions, pass);
        // A late completion of the old pass changes nothing.
        current.completed.Raise();
        EXPECT_EQ(enumeration->watchers.size(), static_cast<std::size_t>(pass + 1));
    }
    // The published list survives the restart until the next device event.
    EXPECT_TRUE(Listed().empty());
    // The fourth pass is already running, and -59 differs from the three carried -60 readings, so
    // one event is enough to list the device again.
    Add(Device("a", -59));
    EXPECT_EQ(Listed(), std::vector<std::string>{"a"});
}

TEST_F(WatcherTest, WithoutAutoContinueAPassLeavesTheWatcherIdleWithTheLastList) {
    config->SetWatcherAutoContinue(false);
    Start();
    Add(Device("a", -60));
    enumeration->Current().CompleteEnumeration();
    EXPECT_EQ(enumeration->watchers.size(), 1U);
    EXPECT_EQ(Listed(), std::vector<std::string>{"a"});
    EXPECT_EQ(Testing::CountLogged(log, "auto continue disabled"), 1U);
    // Idle: a second stop only logs.
    watcher->StopSearch().Get();
    // The single stop came from the end of the enumeration; the explicit StopSearch adds none.
    EXPECT_EQ(enumeration->Current().stops, 1);
}

TEST_F(WatcherTest, StartSearchAfterStopSearchForgetsTheHistories) {
    config->SetWatcherAutoContinue(false);
    Start();
    Add(Device("a", -60));
    Update("a", -60);  // an update of the same value still counts
    Update("a", -60);
    EXPECT_TRUE(Listed().empty());
    watcher->StopSearch().Get();
    EXPECT_EQ(enumeration->Current().stops, 1);
    enumeration->Current().ReportStopped();
    EXPECT_EQ(completions, 1);
    Start();
    // Had the history survived, this would be the fourth equal reading and the device would stay
    // hidden. Being listed shows that it counts as a first one.
    Add(Device("a", -60));
    EXPECT_EQ(Listed(), std::vector<std::string>{"a"});
}

TEST_F(WatcherTest, AWatcherThePlatformRefusesFailsTheStart) {
    enumeration->refuseWatchers = true;
    EXPECT_THROW(watcher->StartSearch().Get(), plat::ArgumentException);
}

// The classic watcher over the simulated phone, everything on the test's loop.
class SimWatcherTest : public Bluetooth::Testing::SimFixture {};

TEST_F(SimWatcherTest, PassesOverThePhoneCarryItsSignalHistoryOver) {
    auto watcher = std::make_shared<PairingDeviceWatcher>(
        std::make_shared<BluetoothPairingInfoProvider>(), std::make_shared<DummyAuxiliaryScanner>(),
        std::make_shared<BtPairingConfig>());
    // One entry per raise, true when the list holds exactly the phone's classic device. The
    // handler captures the watcher by reference, since a shared_ptr copy would make the watcher
    // keep itself alive through its own event.
    std::vector<bool> listedAtPublish;
    (void)watcher->DevicesChanged().Add([&] {
        const auto devices = watcher->GetDevices();
        listedAtPublish.push_back(devices.size() == 1 && devices.front()->Id == ClassicId());
    });
    // Each pass restarts the next, so the loop is stepped rather than drained.
    const auto runUntilPublishes = [&](std::size_t count) {
        // The count is the total since the start, not an increment. The step limit turns a watcher
        // that stops publishing into a failed comparison instead of an endless loop.
        for (int step = 0; listedAtPublish.size() < count && step < 10000; ++step) {
            loop->RunOne();
        }
    };
    watcher->StartSearch().Get();
    runUntilPublishes(4);
    // The same -60 in every pass: live twice, then three equal values.
    EXPECT_EQ(listedAtPublish, (std::vector<bool>{true, true, false, false}));
    // A new value brings it back within a publish or two (a pass already queued still reports
    // the old one).
    phone->SetSignal(plat::bluetooth::BluetoothTransport::Classic, -55);
    // Four publishes are already recorded, so this waits for the fifth, and for the sixth only if
    // the fifth still showed the old -60.
    for (std::size_t more = 5; more <= 6 && !listedAtPublish.back(); ++more) {
        runUntilPublishes(more);
    }
    EXPECT_TRUE(listedAtPublish.back());
    watcher->StopSearch().Get();
    // Draining ends only because the search was stopped first; a running search would keep queuing
    // passes. It also lets pending handlers finish before the locals they refer to go away.
    loop->RunUntilIdle();
}

// The classic watcher over the simulated phone, on its own threads: the platform's events on
// the simulator's loop, the work on a dedicated Bluetooth dispatcher, refreshes from the test
// thread meanwhile.
TEST(WatcherOnThreads, RefreshingFromAnotherThreadWhileEventsArriveStaysConsistent) {
    auto events = plat::EventLoop::Start("SimEvents");
    auto dispatcher = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    Threading::ScopedBtDispatcher onBt(dispatcher);
    plat::bluetooth::sim::SimPlatformOptions options;
    options.Clock = std::make_shared<plat::ManualClock>();
    options.Context = events->Context();
    const auto sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
    plat::bluetooth::sim::SimPhoneConfig phoneConfig;
    phoneConfig.ClassicAddress = 0xA4C3F0112233ULL;
    phoneConfig.LeAddress = 0x5D2E11445566ULL;
    const auto phone = sim->AddPhone(phoneConfig);
    const auto installation = sim->Install();
    auto watcher = std::make_shared<PairingDeviceWatcher>(
        std::make_shared<BluetoothPairingInfoProvider>(), std::make_shared<DummyAuxiliaryScanner>(),
        std::make_shared<BtPairingConfig>());
    // Atomic because the handler can run on another thread than the one that reads the count.
    std::atomic<int> changes{0};
    (void)watcher->DevicesChanged().Add([&] { ++changes; });
    watcher->StartSearch().Get();
    // Sends 40 different non-zero values, -80 to -41, while the test thread keeps stopping and
    // restarting the search. It uses the phone by reference, so it is joined before the phone goes
    // out of scope.
    std::thread signals([&] {
        for (std::int16_t dbm = -80; dbm < -40; ++dbm) {
            phone->SetSignal(plat::bluetooth::BluetoothTransport::Classic, dbm);
        }
    });
    for (int i = 0; i < 20; ++i) {
        watcher->StopSearch().Get();
        watcher->StartSearch().Get();
        (void)watcher->GetDevices();
    }
    signals.join();
    watcher->StopSearch().Get();
    // The simulator is waited for before the dispatcher, because its events are what queue work
    // there. In the other order, a late event could add work after the dispatcher was found idle.
    sim->WhenIdle().Get();
    Threading::BtThreading::WaitForIdle().Get();
    EXPECT_GT(changes.load(), 0);
    const auto listed = watcher->GetDevices();
    // An empty list is accepted, since the outcome depends on where the last restart fell among
    // the events. More than one entry is not, and the assertion ends the test there.
    ASSERT_LE(listed.size(), 1U);
    if (!listed.empty()) {
        EXPECT_EQ(listed.front()->Id, phone->DeviceId(plat::bluetooth::BluetoothTransport::Classic));
    }
    // The watcher is released first, then the dispatcher that runs its work, and last the loop
    // that feeds events to it.
    watcher.reset();
    dispatcher->QuitSafely().Get();
    events->ShutdownGracefully().Get();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
