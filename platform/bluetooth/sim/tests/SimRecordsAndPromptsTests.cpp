/*
 * Exercises the simulator's device records and pairing ceremonies on a loop that the test drains
 * by hand. A test changes the simulated phone or asks for pairing, drains the loop so that posted
 * events and completions run, and then checks watcher callbacks, task results or the record store.
 * The fixture builds a new simulator and phone for each test, so state carries over only inside a
 * test, where the signal and the pairing are put back between cases. Because events wait for a
 * drain, their order can be compared exactly.
 */
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/devices/DeviceEnumeration.h"

namespace plat::bluetooth::sim {
namespace {

using namespace std::chrono_literals;
using devices::DevicePairingKinds;
using devices::DevicePairingProtectionLevel;
using devices::DevicePairingRequestedEventArgs;
using devices::DevicePairingResultStatus;

class SimRecords : public testing::ManualSimTest {};

// The LE query the pairing flow watches with.
const std::string kConnectableLeQuery =
    std::string(
        "System.Devices.DevObjectType:=5 AND "
        "System.Devices.Aep.ProtocolId:=\"{BB7BB05E-5972-42B5-94FC-76EAA7084D49}\"") +
    " AND System.Devices.Aep.Bluetooth.Le.IsConnectable:=System.StructuredQueryType.Boolean#True";

// Runs one watcher life cycle per transport, with changes made only between drains, and then feeds
// malformed queries to FindAllAsync.
TEST_F(SimRecords, WatchersListThePhoneThenSignalChangesThenStop) {
    const auto installed = sim->Install();
    auto enumeration = devices::Enumeration();
    const auto phoneClass = BluetoothClassOfDevice::FromParts(
        BluetoothClassOfDevice::kMajorPhone, BluetoothClassOfDevice::kMinorPhoneSmartPhone);
    // Each query goes with the one id it may list. A selector that also matched the other
    // transport's record would add an extra entry to seen and fail the comparison below.
    const std::vector<std::pair<std::string, std::string>> queries = {
        {kConnectableLeQuery, phone->DeviceId(BluetoothTransport::LowEnergy)},
        {Selectors::ClassicFromClassOfDevice(phoneClass),
         phone->DeviceId(BluetoothTransport::Classic)},
    };
    for (const auto& [query, expectedId] : queries) {
        SCOPED_TRACE(query);
        // The transport is read back from the id: LE ids start with "BluetoothLE#" and classic
        // ones with "Bluetooth#", so testing for the longer word tells them apart.
        const auto transport = expectedId.starts_with("BluetoothLE") ? BluetoothTransport::LowEnergy
                                                                     : BluetoothTransport::Classic;
        auto watcher = enumeration->CreateWatcher(
            query, {AepProperties::SignalStrength, AepProperties::ContainerId}, std::nullopt);
        // The handlers write to these locals by reference and run while the loop drains, so the
        // drain after Stop has to happen before the round ends.
        std::vector<std::string> seen;
        std::optional<std::int64_t> updatedSignal;
        (void)watcher->Added().Add([&](const devices::DeviceInformation& info) {
            seen.push_back("added " + info.Id());
            EXPECT_EQ(*info.Properties().FindAs<std::int64_t>(AepProperties::SignalStrength), -60);
        });
        (void)watcher->EnumerationCompleted().Add([&] { seen.push_back("completed"); });
        (void)watcher->Updated().Add([&](const devices::DeviceInformationUpdate& update) {
            if (const auto* signal =
                    update.Properties.FindAs<std::int64_t>(AepProperties::SignalStrength)) {
                updatedSignal = *signal;
            }
        });
        (void)watcher->Stopped().Add([&] { seen.push_back("stopped"); });
        watcher->Start();
        // Finishes the first listing, so that the signal change below arrives as an update and not
        // as part of Added.
        loop->RunUntilIdle();
        phone->SetSignal(transport, -71);
        loop->RunUntilIdle();
        watcher->Stop();
        loop->RunUntilIdle();
        // Comparing the whole list checks order and count at once: one device, then completion,
        // then the stop, with no second Added for the changed signal.
        EXPECT_EQ(seen, (std::vector<std::string>{"added " + expectedId, "completed", "stopped"}));
        EXPECT_EQ(updatedSignal, -71);
        // Restores the value that the Added handler expects, so the next round does not depend on
        // what this one changed.
        phone->SetSignal(transport, -60);
    }

    // An operator without a value, unclosed parentheses and a trailing AND must each throw; a call
    // that returns normally is recorded as a failure.
    for (const auto* bad : {"System.Devices.DevObjectType:=", "((((", "a:=1 AND"}) {
        try {
            (void)Drain(enumeration->FindAllAsync(bad, {}));
            ADD_FAILURE() << bad;
        } catch (const ArgumentException& error) {
            // 0x80070057 is E_INVALIDARG. The cast is needed because HResult() is signed and the
            // literal is not.
            EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(0x80070057)) << bad;
        }
    }
}

// Pairs through the LE record alone and expects the classic record to follow, since both ids
// belong to the same phone.
TEST_F(SimRecords, PairingShowsInTheRecordsOfBothTransports) {
    const auto store = sim->Store();
    auto pairing = store->Find(phone->DeviceId(BluetoothTransport::LowEnergy))->Pairing;
    EXPECT_EQ(Drain(pairing->PairAsync(DevicePairingProtectionLevel::Encryption)).Status,
              DevicePairingResultStatus::Paired);
    for (const auto transport : {BluetoothTransport::Classic, BluetoothTransport::LowEnergy}) {
        // Looked up after the pairing, so the check reads what the store holds now for each
        // transport.
        const auto record = store->Find(phone->DeviceId(transport));
        ASSERT_TRUE(record);
        EXPECT_TRUE(*record->Properties.FindAs<bool>(AepProperties::IsPaired));
        EXPECT_TRUE(record->Pairing->IsPaired());
    }
    EXPECT_EQ(Drain(pairing->UnpairAsync()).Status, devices::DeviceUnpairingResultStatus::Unpaired);
    // With the pairing already gone, a repeated call reports its own status instead of an error.
    EXPECT_EQ(Drain(pairing->UnpairAsync()).Status,
              devices::DeviceUnpairingResultStatus::AlreadyUnpaired);
}

// How the application answers the prompt of a custom ceremony.
enum class AppAnswer { Accept, AcceptWithPin, AcceptWithWrongPin, DeferWithoutAccept, Cancel };

// One row of the ceremony table: prompt is the kind the phone asks for, offered the kinds the
// application says it can handle. The expected status is compared with the result except in the
// Cancel row, where the task has to end canceled instead.
struct PromptCase {
    const char* name;
    DevicePairingKinds prompt;
    DevicePairingKinds offered;
    AppAnswer answer;
    PhoneAnswer phone;
    DevicePairingResultStatus expected;
};

TEST_F(SimRecords, CustomCeremoniesEndAsTheApplicationAndThePhoneAnswer) {
    // Offering every kind used here keeps the offer from deciding the outcome; only the row
    // "prompt not offered" narrows it.
    const auto all = DevicePairingKinds::ConfirmOnly | DevicePairingKinds::DisplayPin |
                     DevicePairingKinds::ProvidePin | DevicePairingKinds::ConfirmPinMatch;
    const std::vector<PromptCase> cases = {
        {"confirm", DevicePairingKinds::ConfirmOnly, all, AppAnswer::Accept, PhoneAnswer::Automatic,
         DevicePairingResultStatus::Paired},
        {"pin match confirmed on the phone", DevicePairingKinds::ConfirmPinMatch, all,
         AppAnswer::Accept, PhoneAnswer::WaitForUser, DevicePairingResultStatus::Paired},
        {"right pin", DevicePairingKinds::ProvidePin, all, AppAnswer::AcceptWithPin,
         PhoneAnswer::Automatic, DevicePairingResultStatus::Paired},
        {"wrong pin", DevicePairingKinds::ProvidePin, all, AppAnswer::AcceptWithWrongPin,
         PhoneAnswer::Automatic, DevicePairingResultStatus::AuthenticationFailure},
        {"deferral without accept", DevicePairingKinds::DisplayPin, all,
         AppAnswer::DeferWithoutAccept, PhoneAnswer::Automatic,
         DevicePairingResultStatus::RejectedByHandler},
        {"prompt not offered", DevicePairingKinds::ProvidePin, DevicePairingKinds::ConfirmOnly,
         AppAnswer::Accept, PhoneAnswer::Automatic,
         DevicePairingResultStatus::RequiredHandlerNotRegistered},
        {"canceled", DevicePairingKinds::ConfirmOnly, all, AppAnswer::Cancel,
         PhoneAnswer::WaitForUser, DevicePairingResultStatus::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that succeeds leaves the phone paired, so both transports are unpaired to give
        // each ceremony the same start.
        phone->UnpairFromPc(BluetoothTransport::Classic);
        phone->UnpairFromPc(BluetoothTransport::LowEnergy);
        PairingSetup setup;
        setup.Prompt = c.prompt;
        // The right-pin row answers with this same value, while the wrong-pin row sends 0000 and
        // so ends in AuthenticationFailure.
        setup.Pin = "4711";
        setup.Answer = c.phone;
        phone->SetPairing(BluetoothTransport::LowEnergy, setup);
        auto custom =
            sim->Store()->Find(phone->DeviceId(BluetoothTransport::LowEnergy))->Pairing->Custom();
        std::vector<std::string> pins;
        // Lives outside the handler so that the ceremony can stay open after the handler has
        // returned.
        devices::Deferral deferral;
        auto token = custom->PairingRequested().Add(
            [&](const std::shared_ptr<DevicePairingRequestedEventArgs>& args) {
                EXPECT_TRUE(loop->HasThreadAccess());
                EXPECT_EQ(args->PairingKind(), c.prompt);
                pins.push_back(args->Pin());
                switch (c.answer) {
                    case AppAnswer::Accept:
                    case AppAnswer::Cancel:
                        // The Cancel row accepts too. Its phone waits for the user, so the pairing
                        // is still pending after the application agreed and there is something
                        // left to cancel.
                        args->Accept();
                        break;
                    case AppAnswer::AcceptWithPin:
                        args->Accept("4711");
                        break;
                    case AppAnswer::AcceptWithWrongPin:
                        args->Accept("0000");
                        break;
                    case AppAnswer::DeferWithoutAccept:
                        deferral = args->GetDeferral();
                        break;
                }
            });
        CancellationTokenSource cancel;
        auto result =
            custom->PairAsync(c.offered, DevicePairingProtectionLevel::Default, cancel.Token());
        loop->RunUntilIdle();
        if (c.answer == AppAnswer::DeferWithoutAccept) {
            // The open deferral holds the result back. Completing it without an Accept is what
            // turns the outcome into RejectedByHandler.
            EXPECT_FALSE(result.IsCompleted());
            deferral.Complete();
            loop->RunUntilIdle();
        }
        if (c.answer == AppAnswer::Cancel) {
            cancel.Cancel();
            loop->RunUntilIdle();
            EXPECT_TRUE(result.IsCanceled());
        } else {
            if (c.phone == PhoneAnswer::WaitForUser) {
                // Has to come before Drain, which throws when the task is still running once the
                // loop is empty.
                phone->ConfirmOnPhone();
            }
            EXPECT_EQ(Drain(result).Status, c.expected);
        }
        // The handler refers to locals of this round, so it is removed before they go out of
        // scope.
        custom->PairingRequested().Remove(token);
        // A ceremony whose prompt was offered must ask exactly once; the row without a matching
        // offer is left out of the count.
        if (c.expected != DevicePairingResultStatus::RequiredHandlerNotRegistered) {
            EXPECT_EQ(pins.size(), 1U);
        }
    }
}

TEST_F(SimRecords, UnpairFromPhoneKeepsThePcRecordAndDropsTheLeLink) {
    const auto store = sim->Store();
    auto pairing = store->Find(phone->DeviceId(BluetoothTransport::LowEnergy))->Pairing;
    ASSERT_EQ(Drain(pairing->PairAsync(DevicePairingProtectionLevel::Default)).Status,
              DevicePairingResultStatus::Paired);
    // The link is brought up first, so that its loss after the phone drops the pairing can be
    // seen.
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    phone->UnpairFromPhone();
    loop->RunUntilIdle();
    EXPECT_FALSE(phone->IsLinkUp(BluetoothTransport::LowEnergy));
    // The phone no longer accepts the link, although the PC still counts itself as paired; the two
    // sides disagree from here on.
    EXPECT_FALSE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    EXPECT_TRUE(pairing->IsPaired());
    EXPECT_TRUE(*store->Find(phone->DeviceId(BluetoothTransport::LowEnergy))
                     ->Properties.FindAs<bool>(AepProperties::IsPaired));
}

}  // namespace
}  // namespace plat::bluetooth::sim
