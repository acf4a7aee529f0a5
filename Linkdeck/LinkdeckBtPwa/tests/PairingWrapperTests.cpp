/*
 * Tests BtPairingManagerWrapper in two set-ups. PairingWrapperTest runs it over the simulated PC
 * and phone: Compose registers the pairing components, initialises a wrapper from the resolved
 * factory and collects its events, and Finish moves simulated time on until a task is done.
 * RecordingManagerTest replaces the manager with one that stores its arguments, so a test can see
 * what the wrapper passes down and can raise manager events by hand. Both share one teardown,
 * which disposes the wrapper before the container is unregistered. Results are checked as the
 * plain numbers the wrapper returns: 0 for success and other values for particular failures.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BluetoothPairing/BtPairingManager.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"
#include "PairingInstaller.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Pairing {
namespace {

using namespace std::chrono_literals;
using Brindlewave::Bluetooth::Pairing::BluetoothType;
using Brindlewave::Bluetooth::Pairing::IBtPairingManager;
using Brindlewave::Bluetooth::Pairing::PairingDeviceInfo;
using Brindlewave::Bluetooth::Pairing::PairingDeviceList;
using Brindlewave::Bluetooth::Pairing::PairingDevicePredicate;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::PairingSetup;
using plat::devices::DevicePairingKinds;
using plat::devices::DevicePairingResultStatus;
namespace Testing = Brindlewave::Bluetooth::Pairing::Testing;

// A test calls Compose itself, because the installer's rows are fixed at registration and the
// choice of activator has to be known by then.
class PairingWrapperTest : public Brindlewave::Bluetooth::Testing::SimFixture {
protected:
    // The order matters: the Windows build is set before anything is resolved, the container
    // before the factory, and Init before the handlers are added. The handlers capture this, so
    // the wrapper has to be disposed while the fixture still exists.
    void Compose(bool customActivator = false) {
        version.emplace(Testing::PackedWindowsBuild(22621));
        Testing::PairingRows rows;
        rows.registry = registry;
        rows.customActivator = customActivator;
        Brindlewave::DI::ClassContainer::Register({std::make_shared<Testing::PairingInstaller>(rows)});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        // Set on the shared configuration before the wrapper is initialised from the same factory,
        // so that pairing starts out with the setting in place.
        factory->Resolve<Brindlewave::Bluetooth::Pairing::BtPairingConfig>()->SetWatcherAutoContinue(false);
        wrapper = BtPairingManagerWrapper::Create();
        wrapper->Init(factory);
        (void)wrapper->DevicePairingRequested().Add(
            [this](std::string pin, std::int32_t kind) { prompts.emplace_back(std::move(pin), kind); });
        (void)wrapper->DevicePaired().Add(
            [this](const BtPairingManagerWrapper::DeviceUwp& device) { paired.push_back(device->Id()); });
        (void)wrapper->DevicesChanged().Add([this] { ++devicesChanged; });
    }
    // Dispose comes first, while the services it may need are still registered. The loop is
    // drained once before Unregister, so queued work can still use the container, and once after
    // it, for work that the unregistering itself queues. The null check covers a test that ends
    // before Compose has made a wrapper.
    ~PairingWrapperTest() override {
        if (wrapper) {
            wrapper->Dispose();
        }
        wrapper.reset();
        factory.reset();
        loop->RunUntilIdle();
        Brindlewave::DI::ClassContainer::Unregister();
        loop->RunUntilIdle();
    }

    // Pumps the loop and passes simulated time until the task completes, so a 30000 ms wait costs
    // no real half minute. The default limit of 120 s is longer than the longest timeout used
    // here. Get hands back the result or rethrows the task's exception, which lets EXPECT_THROW be
    // put around Finish.
    template <typename T>
    T Finish(const plat::Task<T>& task, plat::Duration limit = 120s) {
        EXPECT_TRUE(Testing::PassTime(*loop, *clock, limit, [&] { return task.IsCompleted(); }));
        return task.Get();
    }

    // Members are destroyed in reverse order after the destructor body has run, so the Windows
    // build and the default clock stay in force until the wrapper is gone and the loop is drained.
    std::optional<Brindlewave::Os::ScopedWindowsVersion> version;
    plat::ScopedDefaultClock onClock{clock};
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
    std::shared_ptr<BtPairingManagerWrapper> wrapper;
    // One entry per pairing request: the PIN and the pairing kind as a number.
    std::vector<std::pair<std::string, std::int32_t>> prompts;
    std::vector<std::string> paired;
    int devicesChanged = 0;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(PairingWrapperTest, ThePhoneIsFoundAndPairedThroughItsPinPrompt) {
    Compose(/*customActivator=*/true);
    // The phone is told to ask for a PIN comparison. The same PIN has to come back through
    // DevicePairingRequested further down.
    PairingSetup setup;
    setup.Prompt = DevicePairingKinds::ConfirmPinMatch;
    setup.Pin = "482913";
    phone->SetPairing(BluetoothTransport::Classic, setup);

    EXPECT_EQ(Finish(wrapper->StartPairingSession(0)), 0);
    EXPECT_EQ(Finish(wrapper->WaitForDevice("Pixel Classic", 30000)), 0);
    EXPECT_GT(devicesChanged, 0);
    auto devices = wrapper->GetDevices();
    // The list may hold other endpoints as well. Filtering by name leaves just the classic one, so
    // the pairing below has a single candidate.
    std::erase_if(devices, [](const auto& device) { return device->Name() != "Pixel Classic"; });
    ASSERT_EQ(devices.size(), 1U);
    EXPECT_EQ(devices[0]->Id(), ClassicId());
    EXPECT_EQ(devices[0]->Type(), 0);

    // The task is kept and not finished here: pairing stays pending until the prompt is answered,
    // so waiting for it now would use up the time limit.
    auto pairing = wrapper->PairWithAnyDevice(devices, false);
    ASSERT_TRUE(Testing::PumpUntil(*loop, [&] { return !prompts.empty(); }));
    // The kind arrives as the number of the flag: ConfirmPinMatch is 8.
    EXPECT_EQ(prompts, (std::vector<std::pair<std::string, std::int32_t>>{{"482913", 8}}));
    wrapper->AcceptPairing(prompts[0].first);
    EXPECT_EQ(Finish(pairing), 0);
    EXPECT_EQ(paired, std::vector<std::string>{ClassicId()});
    EXPECT_TRUE(phone->IsPaired(BluetoothTransport::Classic));
    EXPECT_EQ(Finish(wrapper->StopPairingSession()), 0);

    // The lookup starts from the classic id with type 0 and gives the id of the same phone's LE
    // endpoint, which the unpairing needs as its second side.
    EXPECT_EQ(Finish(wrapper->FindMatchingDualModeDeviceId(ClassicId(), "Pixel Classic", 0)), LeId());
    EXPECT_EQ(Finish(wrapper->UnpairDevice(ClassicId(), LeId(), "Pixel Classic")), 0);
    EXPECT_FALSE(phone->IsPaired(BluetoothTransport::Classic));
    EXPECT_FALSE(phone->IsPaired(BluetoothTransport::LowEnergy));
    // With both sides already unpaired the same call answers 7 instead of 0, so script can tell
    // that nothing was left to do.
    EXPECT_EQ(Finish(wrapper->UnpairDevice(ClassicId(), LeId(), "Pixel Classic")), 7);
}

// Covers three failures in turn: 2 when no session is running, 3 when a wait times out and 1 when
// the device refuses the pairing.
TEST_F(PairingWrapperTest, PairingErrorsBecomeTheirCodes) {
    Compose();
    // No session yet.
    EXPECT_EQ(Finish(wrapper->WaitForDevice("Pixel Classic", 1000)), 2);
    EXPECT_EQ(Finish(wrapper->StartPairingSession(0)), 0);
    // Absent, and differing only in case: both wait their time out.
    for (const char* name : {"Nobody", "pixel classic"}) {
        SCOPED_TRACE(name);
        auto waiting = wrapper->WaitForDevice(name, 5000);
        // Running the loop without passing time shows that the wait is really pending. Code 3 then
        // comes from the 5000 ms running out and not from an immediate refusal.
        loop->RunUntilIdle();
        EXPECT_FALSE(waiting.IsCompleted());
        EXPECT_EQ(Finish(waiting), 3);
    }
    // A refused pairing.
    PairingSetup refused;
    // Forces the outcome of the next pairing attempts with the phone. Finding the device still
    // succeeds, so the 1 below comes from the pairing step alone.
    refused.ForcedStatus = DevicePairingResultStatus::AuthenticationFailure;
    phone->SetPairing(BluetoothTransport::Classic, refused);
    EXPECT_EQ(Finish(wrapper->WaitForDevice("Pixel Classic", 30000)), 0);
    auto devices = wrapper->GetDevices();
    std::erase_if(devices, [](const auto& device) { return device->Name() != "Pixel Classic"; });
    EXPECT_EQ(Finish(wrapper->PairWithAnyDevice(devices, false)), 1);
    // The refused attempt must not have raised DevicePaired either.
    EXPECT_TRUE(paired.empty());
}

TEST_F(PairingWrapperTest, AMalformedUuidFailsTheCallItself) {
    Compose();
    // No Finish is used: the exception leaves the call directly instead of being stored in the
    // returned task, so the caller gets it even without awaiting.
    EXPECT_THROW((void)wrapper->WaitForDeviceWithUuid("not-a-uuid", 1000), plat::FormatException);
}

TEST_F(PairingWrapperTest, ADeviceWithoutACounterpartGivesAnEmptyId) {
    Compose();
    // An LE endpoint the PC groups with nothing.
    plat::devices::DeviceRecord lonely;
    // The id has the usual shape, adapter address, dash, device address, so the lookup fails for
    // want of a partner and not because the id can't be read.
    lonely.Id = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-11:22:33:44:55:66";
    lonely.Name = "Lonely";
    lonely.Kind = plat::devices::DeviceInformationKind::AssociationEndpoint;
    sim->Store()->Add(lonely);
    EXPECT_EQ(Finish(wrapper->FindMatchingDualModeDeviceId(lonely.Id, lonely.Name, 1)), "");
    // The two counts don't overlap: "not found" does not contain "found id=", so together they
    // show that the search ended on the failure path alone.
    EXPECT_EQ(Testing::CountLogged(log, "not found"), 1U);
    EXPECT_EQ(Testing::CountLogged(log, "found id="), 0U);
}

TEST_F(PairingWrapperTest, AfterDisposeEveryCallFailsWithANullReference) {
    Compose();
    // The fixture's destructor calls Dispose again on this wrapper, so a second call has to be
    // harmless.
    wrapper->Dispose();
    EXPECT_THROW((void)wrapper->GetDevices(), plat::NullReferenceException);
    EXPECT_THROW(wrapper->RefreshDevices(), plat::NullReferenceException);
    EXPECT_THROW(wrapper->AcceptPairing("1"), plat::NullReferenceException);
    // Finish stands inside the expectation, so the test passes whether the exception comes from
    // the call or from the task it returns.
    EXPECT_THROW((void)Finish(wrapper->StartPairingSession(0)), plat::NullReferenceException);
    EXPECT_THROW((void)Finish(wrapper->FindMatchingDualModeDeviceId("id", "name", 0)),
                 plat::NullReferenceException);
}

// In these cases one side that was really unpaired is enough for 0, even if the other failed. Both
// sides already unpaired gives 7, and the remaining mixes give 6. For example, Failed with
// Unpaired is 0, but AlreadyUnpaired with Failed is 6.
TEST_F(PairingWrapperTest, UnpairingResultsFollowTheSidesRule) {
    using S = BtPairingManagerWrapper::UnpairingStatus;
    struct Case {
        S classic;
        S le;
        std::int32_t expected;
    };
    const Case cases[] = {
        {S::Unpaired, S::Unpaired, 0},
        {S::Unpaired, S::AlreadyUnpaired, 0},
        {S::Failed, S::Unpaired, 0},
        {S::AlreadyUnpaired, S::AlreadyUnpaired, 7},
        {S::AlreadyUnpaired, S::Failed, 6},
        {S::AccessDenied, S::AlreadyUnpaired, 6},
        {S::OperationAlreadyInProgress, S::OperationAlreadyInProgress, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BtPairingManagerWrapper::UnpairingResult({c.classic, c.le}), c.expected)
            << static_cast<int>(c.classic) << "," << static_cast<int>(c.le);
    }
}

// Keeps what the wrapper hands over; events are raised by the test.
class RecordingManager final : public IBtPairingManager {
public:
    // The event getters return references to public members, so a test raises
    // manager->devicesChanged and reaches the handlers the wrapper added through the interface.
    plat::Event<>& DevicesChanged() override { return devicesChanged; }
    plat::Event<>& SearchCompleted() override { return searchCompleted; }
    plat::Event<const std::string&, int>& DevicePairingRequested() override { return requested; }
    plat::Event<const std::shared_ptr<PairingDeviceInfo>&>& DevicePaired() override { return devicePaired; }
    plat::Event<BluetoothType>& DualPairingNotFound() override { return dualNotFound; }
    plat::Task<void> StartPairingSession(BluetoothType) override { return plat::CompletedTask(); }
    plat::Task<void> StopPairingSession() override { return plat::CompletedTask(); }
    void RefreshDevices() override {}
    plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForDevice(PairingDevicePredicate,
                                                                 plat::Duration) override {
        // Completes at once with a null device, so this manager can't be used to test a successful
        // wait.
        return plat::FromResult(std::shared_ptr<PairingDeviceInfo>());
    }
    PairingDeviceList GetDevices() override { return listed; }
    plat::Task<void> PairWithDevice(std::shared_ptr<PairingDeviceInfo>, DevicePairingKinds, bool) override {
        return plat::CompletedTask();
    }
    plat::Task<void> PairWithAnyDevice(PairingDeviceList devices, DevicePairingKinds kinds,
                                       bool dual) override {
        // Keeps the arguments for the test to compare. A second call would overwrite them.
        handed = std::move(devices);
        handedKinds = kinds;
        handedDual = dual;
        return plat::CompletedTask();
    }
    void AcceptPairing(std::optional<std::string>) override {}

    plat::Event<> devicesChanged, searchCompleted;
    plat::Event<const std::string&, int> requested;
    plat::Event<const std::shared_ptr<PairingDeviceInfo>&> devicePaired;
    plat::Event<BluetoothType> dualNotFound;
    PairingDeviceList listed, handed;
    DevicePairingKinds handedKinds = DevicePairingKinds::None;
    bool handedDual = false;
};

// Puts the recording manager in front of the real one.
class ManagerOverride final : public plat::ioc::IInstaller {
public:
    explicit ManagerOverride(std::shared_ptr<RecordingManager> manager) : _manager(std::move(manager)) {}
    void Install(plat::ioc::Container& container) override {
        // The lambda captures its own shared reference instead of this, so it does not depend on
        // how long the installer lives.
        auto manager = _manager;
        // The real installer registers a manager for the same interface; IsDefault makes
        // resolution choose this one.
        container.Register(plat::ioc::Component<IBtPairingManager>()
                               .UsingFactory([manager](plat::ioc::Resolver&) { return manager; })
                               .IsDefault());
    }

private:
    std::shared_ptr<RecordingManager> _manager;
};

class RecordingManagerTest : public PairingWrapperTest {
protected:
    // Repeats the set-up of Compose without its handlers, so prompts, paired and devicesChanged of
    // the base stay untouched and a test adds the handlers it needs. Teardown is the base
    // destructor's.
    RecordingManagerTest() {
        version.emplace(Testing::PackedWindowsBuild(22621));
        Testing::PairingRows rows;
        rows.registry = registry;
        Brindlewave::DI::ClassContainer::Register(
            {std::make_shared<Testing::PairingInstaller>(rows),
             std::make_shared<ManagerOverride>(manager)});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        wrapper = BtPairingManagerWrapper::Create();
        wrapper->Init(factory);
    }
    // The initialiser runs before the constructor body, which passes the manager on. This member
    // is destroyed before the base destructor disposes the wrapper; the registered factory's own
    // reference keeps the manager alive until then.
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
};

TEST_F(RecordingManagerTest, DevicesGoToTheManagerWithoutTheirServiceUuids) {
    auto info = std::make_shared<PairingDeviceInfo>();
    info->Id = "dev-1";
    info->Name = "Phone";
    info->Paired = true;
    info->Type = BluetoothType::LE;
    info->ServiceUuids = {plat::Guid::Parse("0000FE2C-0000-1000-8000-00805F9B34FB")};
    // The wrapper's GetDevices reads this list, so the device goes the full round: manager,
    // wrapper object, and back to the manager.
    manager->listed = {info};

    const auto devices = wrapper->GetDevices();
    ASSERT_EQ(devices.size(), 1U);
    // The UUID was parsed from upper-case digits and comes out in lower case.
    EXPECT_EQ(devices[0]->ServiceUuids(),
              std::vector<std::string>{"0000fe2c-0000-1000-8000-00805f9b34fb"});
    EXPECT_EQ(Finish(wrapper->PairWithAnyDevice(devices, true)), 0);
    ASSERT_EQ(manager->handed.size(), 1U);
    const auto& handed = *manager->handed[0];
    // The manager gets a newly built record and not the one it listed. Id, name, paired flag and
    // type are copied over; the service UUIDs are left out.
    EXPECT_NE(&handed, info.get());
    EXPECT_EQ(handed.Id, "dev-1");
    EXPECT_EQ(handed.Name, "Phone");
    EXPECT_TRUE(handed.Paired);
    EXPECT_EQ(handed.Type, BluetoothType::LE);
    EXPECT_TRUE(handed.ServiceUuids.empty());
    // 15 is 1 + 2 + 4 + 8, so the wrapper offers the four lowest kind flags together, among them
    // the 8 of ConfirmPinMatch.
    EXPECT_EQ(static_cast<std::uint32_t>(manager->handedKinds), 15U);
    EXPECT_TRUE(manager->handedDual);
}

TEST_F(RecordingManagerTest, ManagerEventsReachScriptOnceOnlyWhileInvocableAndUntilDisposed) {
    std::vector<std::int32_t> notFound;
    int changed = 0;
    (void)wrapper->DualPairingNotFound().Add([&](std::int32_t type) { notFound.push_back(type); });
    (void)wrapper->DevicesChanged().Add([&] { ++changed; });
    // A second Init changes nothing: each event still comes once.
    wrapper->Init(factory);
    EXPECT_EQ(Testing::CountLogged(log, "already initialized"), 1U);
    // Raised after the double Init. Had the second Init added handlers again, notFound would hold
    // two entries. LE reaches script as 1.
    manager->dualNotFound.Raise(BluetoothType::LE);
    manager->devicesChanged.Raise();
    wrapper->SetIsInvocable(false);
    // Raised while the gate is shut. The change is dropped and not kept for later: changed is
    // still 1 after the gate opens and the loop runs.
    manager->devicesChanged.Raise();
    wrapper->SetIsInvocable(true);
    loop->RunUntilIdle();
    EXPECT_EQ(notFound, std::vector<std::int32_t>{1});
    EXPECT_EQ(changed, 1);
    wrapper->Dispose();
    // Dispose has detached the wrapper from the manager, so this raise is not passed on.
    manager->devicesChanged.Raise();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Testing::CountLogged(log, "OnDualPairingNotFound()"), 1U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Pairing
