/*
 * Exercises the simulated Bluetooth platform through its public interface: opening devices,
 * endpoint records, pairing, SDP queries, radio and adapter loss, injected faults and
 * advertisement watchers. The tests share the fixture's platform, phone, clock and loop, and act
 * both as the PC app and as the person holding the phone. An operation is started, the phone,
 * radio or clock is changed while it may still be pending, and the result is then drained.
 * Ordinary failures are expected as null objects or error fields, while bad arguments and injected
 * errors surface as exceptions from the task.
 */
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "plat/TaskCombinators.h"
#include "plat/bluetooth/BluetoothPlatform.h"

namespace plat::bluetooth::sim {
namespace {

using namespace std::chrono_literals;
using devices::DevicePairingKinds;
using devices::DevicePairingProtectionLevel;
using devices::DevicePairingResultStatus;
using testing::kAdapter;
using testing::kClassic;
using testing::kLe;

class SimPlatform : public testing::ManualSimTest {};

TEST_F(SimPlatform, OpensGiveNewObjectsAndAnswerNoneOrArgumentErrors) {
    const auto classicId = phone->DeviceId(BluetoothTransport::Classic);
    const auto leId = phone->DeviceId(BluetoothTransport::LowEnergy);
    // An id joins the transport prefix, the adapter address and the phone's address for that
    // transport, so the two ids differ in both prefix and last part.
    EXPECT_EQ(classicId, "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:11:22:33");
    EXPECT_EQ(leId, "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-5d:2e:11:44:55:66");

    const auto first = Drain(sim->BluetoothDeviceFromIdAsync(classicId));
    const auto second = Drain(sim->BluetoothDeviceFromBluetoothAddressAsync(kClassic));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Opening by id and by address reaches the same phone but yields separate objects, each with
    // its own entry in the open count.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Name(), "Pixel Classic");
    EXPECT_EQ(first->ClassOfDevice().MajorClass(), BluetoothClassOfDevice::kMajorPhone);
    EXPECT_EQ(sim->OpenCounts().Devices, 2U);
    first->Dispose();
    second->Dispose();
    // Both pointers are still held here, so it is Dispose, not destruction, that lowers the count.
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);

    // A well-formed id for an address nobody has is a normal miss and gives null, unlike the
    // malformed ids further down.
    EXPECT_EQ(Drain(sim->BluetoothLEDeviceFromIdAsync(
                  DeviceIdFor(BluetoothTransport::LowEnergy, kAdapter, 0x010203040506))),
              nullptr);
    // A known LE device opens out of range, disconnected.
    phone->SetInRange(false);
    const auto le = Drain(sim->BluetoothLEDeviceFromIdAsync(leId));
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->ConnectionStatus(), BluetoothConnectionStatus::Disconnected);

    // The last entry is a valid id of the wrong transport; the classic opener must reject it just
    // like a malformed one.
    for (const auto& bad : {std::string(), std::string("BluetoothLE#garbage"), leId}) {
        auto task = sim->BluetoothDeviceFromIdAsync(bad);
        loop->RunUntilIdle();
        // The call itself does not throw. The error is stored in the task and comes out of Get
        // once the loop has finished it.
        EXPECT_THROW((void)task.Get(), ArgumentException) << bad;
    }

    // With the radio off even the known phone, which opened while out of range, gives null.
    sim->SetRadioState(RadioState::Off);
    EXPECT_EQ(Drain(sim->BluetoothLEDeviceFromIdAsync(leId)), nullptr);
    EXPECT_EQ(Drain(sim->GattSessionFromDeviceIdAsync(leId)), nullptr);
}

TEST_F(SimPlatform, RecordsCarryTheEndpointProperties) {
    phone->SetSignal(BluetoothTransport::LowEnergy, -48);
    const auto records = sim->Records();
    // One phone yields three records: a classic endpoint, an LE endpoint and a raw BTHLE device.
    ASSERT_EQ(records.size(), 3U);
    const auto find = [&](std::string_view prefix) {
        for (const auto& record : records) {
            // The prefixes for the endpoints include the #, since "Bluetooth" alone would match
            // the LE record as well.
            if (record.Id.starts_with(prefix)) {
                return record;
            }
        }
        ADD_FAILURE() << prefix;
        return devices::DeviceRecord{};
    };
    const auto classic = find("Bluetooth#");
    const auto le = find("BluetoothLE#");
    const auto raw = find("BTHLE");
    EXPECT_EQ(classic.Kind, devices::DeviceInformationKind::AssociationEndpoint);
    EXPECT_EQ(*classic.Properties.FindAs<std::string>(AepProperties::DeviceAddress),
              "a4:c3:f0:11:22:33");
    EXPECT_EQ(*classic.Properties.FindAs<Guid>(AepProperties::ProtocolId),
              Guid::Parse(AepProperties::ClassicProtocolId));
    // Major class 2 is the phone class, the same fact the first test reads through ClassOfDevice.
    EXPECT_EQ(*classic.Properties.FindAs<std::int64_t>(AepProperties::CodMajor), 2);
    EXPECT_EQ(*le.Properties.FindAs<Guid>(AepProperties::ProtocolId),
              Guid::Parse(AepProperties::LowEnergyProtocolId));
    EXPECT_EQ(*le.Properties.FindAs<std::int64_t>(AepProperties::SignalStrength), -48);
    EXPECT_TRUE(*le.Properties.FindAs<bool>(AepProperties::IsConnectable));
    EXPECT_FALSE(*le.Properties.FindAs<bool>(AepProperties::IsPaired));
    // The shared container id is what ties the three records to one physical phone. The classic
    // record is read through ContainerId, the other two through DeviceContainerId.
    const auto container = *classic.Properties.FindAs<Guid>(AepProperties::ContainerId);
    EXPECT_EQ(*le.Properties.FindAs<Guid>(AepProperties::DeviceContainerId), container);
    EXPECT_EQ(*raw.Properties.FindAs<Guid>(AepProperties::DeviceContainerId), container);
    // The instance id carries the LE address in upper case without colons: 5d:2e:11:44:55:66
    // becomes 5D2E11445566.
    EXPECT_TRUE(raw.Properties.FindAs<std::string>(AepProperties::DeviceInstanceId)
                    ->starts_with("BTHLE\\DEV_5D2E11445566"));
    EXPECT_NE(classic.Pairing, nullptr);
}

// One pairing attempt: how the phone and the system dialog are set up, what the person at the
// phone does while it is pending, and the status it must end with.
struct CeremonyCase {
    const char* name;
    PairingSetup setup;
    bool inRange;
    // Answer on the phone: 0 none, 1 confirm, 2 deny, 3 let the 30 s pass.
    int phoneAction;
    DevicePairingResultStatus expected;
};

// Sets just the prompt and the phone's answer; the other settings keep their defaults, and the
// cases below change single ones on top.
PairingSetup Prompting(DevicePairingKinds prompt, PhoneAnswer answer = PhoneAnswer::Automatic) {
    PairingSetup setup;
    setup.Prompt = prompt;
    setup.Answer = answer;
    return setup;
}

TEST_F(SimPlatform, PlainCeremoniesEndAsThePhoneAndTheDialogDecide) {
    auto wrongPin = Prompting(DevicePairingKinds::ProvidePin);
    wrongPin.DialogPin = "000000";
    auto dismissed = Prompting(DevicePairingKinds::ConfirmOnly);
    dismissed.Dialog = SystemDialogPolicy::Dismiss;
    // The same prompt without a forced status pairs in the "simple" case, so this shows that the
    // forced status overrides the ceremony's own outcome.
    auto forced = Prompting(DevicePairingKinds::None);
    forced.ForcedStatus = DevicePairingResultStatus::Failed;
    auto delayed = Prompting(DevicePairingKinds::ConfirmPinMatch);
    delayed.Delay = 3s;
    const std::vector<CeremonyCase> cases = {
        {"simple", Prompting(DevicePairingKinds::None), true, 0, DevicePairingResultStatus::Paired},
        {"delayed", delayed, true, 0, DevicePairingResultStatus::Paired},
        {"confirmed on the phone",
         Prompting(DevicePairingKinds::ConfirmOnly, PhoneAnswer::WaitForUser), true, 1,
         DevicePairingResultStatus::Paired},
        {"denied on the phone", Prompting(DevicePairingKinds::DisplayPin, PhoneAnswer::WaitForUser),
         true, 2, DevicePairingResultStatus::AuthenticationFailure},
        {"nobody answers", Prompting(DevicePairingKinds::ConfirmOnly, PhoneAnswer::WaitForUser),
         true, 3, DevicePairingResultStatus::AuthenticationTimeout},
        {"wrong pin", wrongPin, true, 0, DevicePairingResultStatus::AuthenticationFailure},
        {"dialog dismissed", dismissed, true, 0, DevicePairingResultStatus::PairingCanceled},
        {"forced", forced, true, 0, DevicePairingResultStatus::Failed},
        {"out of range", Prompting(DevicePairingKinds::None), false, 0,
         DevicePairingResultStatus::NotReadyToPair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one phone. Both transports are unpaired first, because a successful
        // classic pairing also pairs the LE side and would carry over into the next case.
        phone->UnpairFromPc(BluetoothTransport::Classic);
        phone->UnpairFromPc(BluetoothTransport::LowEnergy);
        phone->SetInRange(c.inRange);
        phone->SetPairing(BluetoothTransport::Classic, c.setup);
        auto pairing =
            Drain(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)))
                ->DeviceInformation()
                .Pairing();
        ASSERT_NE(pairing, nullptr);
        // The task is kept and not drained here, since the cases that wait for the user need it
        // pending. Running the loop takes the ceremony as far as its prompt before the phone acts.
        auto result = pairing->PairAsync(DevicePairingProtectionLevel::Default);
        loop->RunUntilIdle();
        switch (c.phoneAction) {
            case 1:
                phone->ConfirmOnPhone();
                break;
            case 2:
                phone->DenyOnPhone();
                break;
            case 3:
                // One second beyond the 30 s window, so the time-out has certainly fired.
                Advance(31s);
                break;
            default:
                // Lets the "delayed" case get through its 3 s, which would otherwise not pass on
                // the manual clock.
                Advance(c.setup.Delay);
                break;
        }
        EXPECT_EQ(Drain(result).Status, c.expected);
        const bool paired = c.expected == DevicePairingResultStatus::Paired;
        EXPECT_EQ(pairing->IsPaired(), paired);
        // Pairing the classic endpoint pairs the LE one too.
        EXPECT_EQ(phone->IsPaired(BluetoothTransport::LowEnergy), paired);
    }
    // The last case left the phone out of range and unpaired, with a setup that has no prompt.
    // Back in range, the first attempt pairs unaided and the second, on the same object, finds it
    // already paired.
    phone->SetInRange(true);
    auto pairing =
        Drain(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)))
            ->DeviceInformation()
            .Pairing();
    for (const auto expected :
         {DevicePairingResultStatus::Paired, DevicePairingResultStatus::AlreadyPaired}) {
        EXPECT_EQ(Drain(pairing->PairAsync(DevicePairingProtectionLevel::Default)).Status,
                  expected);
    }
}

TEST_F(SimPlatform, ClassicPairingStoresTheNameAndFillsTheSdpCacheAfterItsDelay) {
    const auto service = RfcommServiceId::FromShortId(PhoneServices::MessageAccessServer);
    // Registering the service needs no link; the listener binds on loopback.
    auto offered = phone->OfferRfcomm(service, [](std::shared_ptr<net::IStreamSocket>) {});
    // The wait is bounded, so a listener that does not come up fails the test instead of hanging
    // it. Get then rethrows any error from the registration.
    ASSERT_TRUE(offered.WaitFor(20s));
    offered.Get();

    auto device =
        Drain(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
    // Subscribed before pairing, so that a change raised too early would be counted as well.
    int sdpChanges = 0;
    (void)device->SdpRecordsChanged().Add([&] { ++sdpChanges; });
    EXPECT_EQ(Drain(device->DeviceInformation().Pairing()->PairAsync(
                        DevicePairingProtectionLevel::Default))
                  .Status,
              DevicePairingResultStatus::Paired);

    // The walk below keeps pointers into this snapshot, so it has to stay alive until the last
    // check on key.
    const auto hive = registry->Snapshot(registry::Hive::LocalMachine);
    const auto* key = &hive;
    for (const auto* part : {"SYSTEM", "CurrentControlSet", "Services", "BTHPORT", "Parameters",
                             "Devices", "a4c3f0112233"}) {
        const auto found = key->subkeys.find(part);
        // ASSERT rather than EXPECT, because the next line dereferences the iterator. The last
        // part of the path is the classic address without colons.
        ASSERT_NE(found, key->subkeys.end()) << part;
        key = &found->second;
    }
    EXPECT_EQ(key->values.at("Name"), registry::RegistryValue::String("Pixel Classic"));

    // Asks for cached results each time, so polling with it does not itself trigger the SDP query
    // whose delay is being measured.
    const auto cached = [&] {
        return Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Cached))->Services.size();
    };
    EXPECT_EQ(cached(), 0U);
    Advance(1s);
    // The cache is still empty one second after pairing and holds the service after two; the
    // change event must have fired once by then.
    EXPECT_EQ(cached(), 0U);
    Advance(1s);
    EXPECT_EQ(sdpChanges, 1);
    EXPECT_EQ(cached(), 1U);
    EXPECT_EQ(device->SdpRecords().size(), 1U);
    // An SDP record is a data element sequence. Its first byte packs type 6 and size index 5, a
    // one-byte length: 6 * 8 + 5 = 0x35.
    EXPECT_EQ(device->SdpRecords().front().front(), 0x35);
    const auto journal = sim->Journal();
    // Reading SdpRecords adds no journal entry, so the newest one is still the last cached query.
    EXPECT_EQ(journal.back().Operation, SimOperation::GetRfcommServices);
    EXPECT_EQ(journal.back().CacheMode, BluetoothCacheMode::Cached);
}

TEST_F(SimPlatform, UncachedQueriesNeedAReachablePhoneAndBringTheLinkUp) {
    auto device =
        Drain(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
    int statusChanges = 0;
    (void)device->ConnectionStatusChanged().Add([&] {
        // Events must be raised on the loop's thread, so handlers may touch test state without
        // locking.
        EXPECT_TRUE(loop->HasThreadAccess());
        ++statusChanges;
    });
    phone->SetInRange(false);
    // An unreachable phone is reported in the result's Error field; the task itself completes
    // normally.
    EXPECT_EQ(Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Uncached))->Error,
              BluetoothError::DeviceNotConnected);
    phone->SetInRange(true);
    EXPECT_EQ(Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Uncached))->Error,
              BluetoothError::Success);
    EXPECT_EQ(device->ConnectionStatus(), BluetoothConnectionStatus::Connected);
    // The successful query brought up the link by itself, as nothing here calls ConnectLink. The
    // count of one also shows that the failed query raised no event.
    EXPECT_EQ(statusChanges, 1);

    // A forced SDP error reaches cached queries too and holds until it is cleared with nullopt,
    // which has to happen before the radio error can be told apart from it.
    phone->ForceSdpError(BluetoothError::OtherError);
    EXPECT_EQ(Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Cached))->Error,
              BluetoothError::OtherError);
    phone->ForceSdpError(std::nullopt);
    sim->SetRadioState(RadioState::Off);
    EXPECT_EQ(Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Cached))->Error,
              BluetoothError::RadioNotAvailable);
}

TEST_F(SimPlatform, RadioOffDropsBothLinksAndFailsWhatIsPending) {
    auto session =
        Drain(sim->GattSessionFromDeviceIdAsync(phone->DeviceId(BluetoothTransport::LowEnergy)));
    ASSERT_NE(session, nullptr);
    std::vector<GattSessionStatus> statuses;
    (void)session->SessionStatusChanged().Add(
        [&](const GattSessionStatusChangedEventArgs& args) { statuses.push_back(args.Status); });
    // Maintaining the connection makes the session bring up the LE link on its own; the classic
    // link has to be connected separately.
    session->SetMaintainConnection(true);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    EXPECT_EQ(session->SessionStatus(), GattSessionStatus::Active);

    auto radios = Drain(sim->GetRadiosAsync());
    ASSERT_EQ(radios.size(), 1U);
    EXPECT_EQ(radios[0]->Kind(), RadioKind::Bluetooth);
    int radioChanges = 0;
    (void)radios[0]->StateChanged().Add([&] { ++radioChanges; });

    auto device =
        Drain(sim->BluetoothDeviceFromIdAsync(phone->DeviceId(BluetoothTransport::Classic)));
    // Holds the query back for 5 s so that it is still in flight when the radio is switched off.
    sim->Delay(SimOperation::GetRfcommServices, 5s);
    auto pending = device->GetRfcommServicesAsync(BluetoothCacheMode::Uncached);
    EXPECT_EQ(Drain(radios[0]->SetStateAsync(RadioState::Off)), RadioAccessStatus::Allowed);
    EXPECT_EQ(radios[0]->State(), RadioState::Off);
    EXPECT_EQ(radioChanges, 1);
    EXPECT_FALSE(phone->IsLinkUp(BluetoothTransport::Classic));
    EXPECT_FALSE(phone->IsLinkUp(BluetoothTransport::LowEnergy));
    EXPECT_EQ(session->SessionStatus(), GattSessionStatus::Closed);
    // The delay has to run out on the manual clock before the held query can finish. It then
    // reports the missing radio although the radio was on when it started.
    Advance(5s);
    EXPECT_EQ(Drain(pending)->Error, BluetoothError::RadioNotAvailable);

    // Back on, the maintained session's link comes back by itself.
    sim->SetRadioState(RadioState::On);
    loop->RunUntilIdle();
    EXPECT_EQ(session->SessionStatus(), GattSessionStatus::Active);
    // The list is compared whole, so a repeated or missing status event fails the test as surely
    // as a wrong final state.
    EXPECT_EQ(statuses,
              (std::vector<GattSessionStatus>{GattSessionStatus::Active, GattSessionStatus::Closed,
                                              GattSessionStatus::Active}));
    session->Dispose();
    EXPECT_EQ(session->SessionStatus(), GattSessionStatus::Closed);
    // Disposing the session closes it and removes it from the open count while the pointer is
    // still held.
    EXPECT_EQ(sim->OpenCounts().Sessions, 0U);
}

TEST_F(SimPlatform, FaultControlsApplyToTheNextCallOnly) {
    const auto id = phone->DeviceId(BluetoothTransport::LowEnergy);
    sim->FailNext(SimOperation::LeDeviceFromId, BluetoothResults::RpcServerUnavailable);
    auto failed = sim->BluetoothLEDeviceFromIdAsync(id);
    loop->RunUntilIdle();
    // A try block instead of EXPECT_THROW, because the HRESULT inside the exception must be
    // checked too.
    try {
        (void)failed.Get();
        ADD_FAILURE() << "the injected failure did not show";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), BluetoothResults::RpcServerUnavailable);
    }
    sim->ReturnNull(SimOperation::LeDeviceFromId);
    // The null is used up by one call, and the same id opens normally on the next.
    EXPECT_EQ(Drain(sim->BluetoothLEDeviceFromIdAsync(id)), nullptr);
    EXPECT_NE(Drain(sim->BluetoothLEDeviceFromIdAsync(id)), nullptr);

    // A hung call yields to the caller's time-out.
    sim->Hang(SimOperation::LeDeviceFromId);
    auto hung = sim->BluetoothLEDeviceFromIdAsync(id);
    // The time-out runs on the simulated clock, so ten seconds pass as soon as Advance is called.
    auto timeout = clock->Delay(10s);
    // WhenAny takes tasks of one type, so the small coroutine turns the device task into a
    // Task<void>. It receives the task by value and captures nothing, so its frame holds all it
    // needs after the lambda object is gone.
    auto first = WhenAny(std::vector<Task<void>>{timeout, [](auto task) -> Task<void> {
                                                     (void)co_await task;
                                                 }(hung)});
    Advance(10s);
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_FALSE(hung.IsCompleted());
    // The platform counts as idle even though the hung call has not completed, so waiting for idle
    // does not block on it.
    auto idle = sim->WhenIdle();
    loop->RunUntilIdle();
    EXPECT_TRUE(idle.IsCompleted());
    // The four opens are the failed one, the null one, the successful one and the hung one: faults
    // do not keep a call out of the journal.
    EXPECT_EQ(sim->Journal().size(), 4U);
}

TEST_F(SimPlatform, WithoutAdapterOrRadioNothingOpens) {
    const auto leId = phone->DeviceId(BluetoothTransport::LowEnergy);
    // The lambdas capture by reference and read sim when they are called, so they act on the
    // platform created in that round and not on the fixture's first one.
    const std::vector<std::pair<const char*, std::function<void()>>> removals = {
        {"radio",
         [&] {
             sim->RemoveRadio();
         }},
        {"adapter",
         [&] {
             sim->RemoveAdapter();
         }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        // A removal is not undone, so each round builds its own platform and phone with the same
        // addresses. That keeps leId, taken from the fixture's phone, valid for them.
        auto fresh =
            SimBluetoothPlatform::Create({clock, loop, kAdapter, nullptr, nullptr, nullptr});
        sim = fresh;
        phone = sim->AddPhone({kClassic, kLe});
        // Adapter and link are shown to work first, so the checks after the removal cannot pass
        // merely because nothing was set up.
        ASSERT_NE(Drain(sim->GetDefaultAdapterAsync()), nullptr);
        ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        remove();
        loop->RunUntilIdle();
        EXPECT_FALSE(phone->IsLinkUp(BluetoothTransport::LowEnergy));
        EXPECT_FALSE(phone->ConnectLink(BluetoothTransport::Classic));
        EXPECT_TRUE(Drain(sim->GetRadiosAsync()).empty());
        EXPECT_EQ(Drain(sim->BluetoothLEDeviceFromIdAsync(leId)), nullptr);
        auto watcher = sim->CreateAdvertisementWatcher();
        watcher->Start();
        // Start neither throws nor waits for the loop here; the watcher is Aborted as soon as the
        // call returns.
        EXPECT_EQ(watcher->Status(), BluetoothLEAdvertisementWatcherStatus::Aborted);
    }
    // This holds for the last round only, which removed the adapter, so "adapter" has to stay at
    // the end of the list.
    EXPECT_EQ(Drain(sim->GetDefaultAdapterAsync()), nullptr);
}

TEST_F(SimPlatform, WatchersHearFilteredAdvertisementsUntilTheRadioGoes) {
    const auto ancs = Guid::Parse("7905f431-b5ce-4e99-a40f-4b1e122d00d0");
    auto watcher = sim->CreateAdvertisementWatcher();
    BluetoothLEAdvertisementFilter filter;
    filter.ServiceUuids = {ancs};
    // The filter is set before Start, so it applies from the first advertisement.
    watcher->SetAdvertisementFilter(filter);
    std::vector<std::pair<std::string, std::int16_t>> heard;
    (void)watcher->Received().Add([&](const BluetoothLEAdvertisementReceivedEventArgs& args) {
        EXPECT_TRUE(loop->HasThreadAccess());
        EXPECT_EQ(args.BluetoothAddress, kLe);
        heard.emplace_back(args.Advertisement.LocalName, args.RawSignalStrengthInDBm);
    });
    std::vector<BluetoothError> stops;
    (void)watcher->Stopped().Add([&](const BluetoothLEAdvertisementWatcherStoppedEventArgs& args) {
        stops.push_back(args.Error);
    });
    // Not heard, because the watcher is not running yet and advertisements are not kept for later.
    phone->Advertise("before start", {ancs}, -50);
    watcher->Start();
    phone->Advertise("no uuid", {}, -50);
    phone->Advertise("once", {ancs}, -51);
    // The first periodic advertisement comes one interval after this call. Two advances therefore
    // give two receptions, and the one after StopAdvertising gives none.
    phone->AdvertisePeriodically("periodic", {ancs}, -52, 1s);
    Advance(1s);
    Advance(1s);
    phone->StopAdvertising();
    Advance(1s);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::int16_t>>{
                         {"once", -51}, {"periodic", -52}, {"periodic", -52}}));

    sim->SetRadioState(RadioState::Off);
    loop->RunUntilIdle();
    EXPECT_EQ(watcher->Status(), BluetoothLEAdvertisementWatcherStatus::Aborted);
    // Losing the radio ends the watch with a single Stopped event that carries the reason.
    EXPECT_EQ(stops, std::vector<BluetoothError>{BluetoothError::RadioNotAvailable});
    // Starting again while the radio is still off leaves the watcher Aborted.
    watcher->Start();
    loop->RunUntilIdle();
    EXPECT_EQ(watcher->Status(), BluetoothLEAdvertisementWatcherStatus::Aborted);
}

}  // namespace
}  // namespace plat::bluetooth::sim
