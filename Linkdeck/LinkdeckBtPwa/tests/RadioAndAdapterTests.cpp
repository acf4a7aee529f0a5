// The radio state and adapter objects on the simulated PC: the radio's state and its changes,
// no radio, a failing radio query, the gate, and the adapter's address.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "BtWebTestSupport.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtAdapterInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtUtilsWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Connectivity/RadioStateProvider.h"
#include "plat/Exception.h"
#include "plat/bluetooth/sim/SimTypes.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Connectivity::RadioStateProvider;
using plat::bluetooth::RadioState;
using plat::bluetooth::sim::SimOperation;

// Adds its handler in the constructor, after radio has been made by its initialiser. A test still
// has to call TryRegisterBtStateChange before radio changes are reported.
class RadioTest : public Testing::DeviceFixture {
protected:
    RadioTest() {
        (void)radio->add_BtStateChanged([this] { ++changes; });
    }
    // Made on the loop's context, as the web-object factory makes it on the UI thread.
    std::shared_ptr<RadioStateProvider> radio = RadioStateProvider::Create();
    int changes = 0;
};

TEST_F(RadioTest, TheRadiosStateAndOneChangePerNotification) {
    // The state comes back as a number: 1 before the radio is switched off and 2 afterwards.
    EXPECT_EQ(Finish(radio->GetBtState()), std::optional<std::int32_t>(1));
    EXPECT_TRUE(Finish(radio->TryRegisterBtStateChange()));
    // Registering again also answers true but, as the single log line shows, adds no second
    // subscription. Otherwise one switch would count as two changes.
    EXPECT_TRUE(Finish(radio->TryRegisterBtStateChange()));
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "Registering for BT state changes"), 1U);
    sim->SetRadioState(RadioState::Off);
    WaitUntil([&] { return changes >= 1; });
    // Gives a possible duplicate time to arrive; checking right after the first change could miss
    // it.
    Settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Finish(radio->GetBtState()), std::optional<std::int32_t>(2));
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "BT state changed to Off"), 1U);
}

TEST_F(RadioTest, GatedOffAChangeRaisesNothingThenOrLater) {
    ASSERT_TRUE(Finish(radio->TryRegisterBtStateChange()));
    radio->SetIsInvocable(false);
    sim->SetRadioState(RadioState::Off);
    // Waits until the provider has handled the change while the gate is shut. Reopening it earlier
    // could let the change through and test nothing.
    WaitForLogged("BT state changed to Off", 1);
    Settle();
    radio->SetIsInvocable(true);
    // Settling once more after reopening shows that the change was dropped and not merely
    // postponed.
    Settle();
    EXPECT_EQ(changes, 0);
}

TEST_F(RadioTest, NoRadioGivesNoStateAndFalse) {
    sim->RemoveRadio();
    // A missing radio is an ordinary answer, null here and false below, unlike the failing query
    // in the next test, which faults the task.
    EXPECT_EQ(Finish(radio->GetBtState()), std::nullopt);
    EXPECT_FALSE(Finish(radio->TryRegisterBtStateChange()));
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "BT state is "), 1U);
}

TEST_F(RadioTest, AFailingRadioQueryFailsTheOperation) {
    // The failure applies to one query, so it is set again before the second operation. The cast
    // is needed because the code is too large for a positive signed 32-bit number.
    sim->FailNext(SimOperation::GetRadios, static_cast<std::int32_t>(0x8007001F));
    const auto state = radio->GetBtState();
    WaitUntil([&] { return state.IsCompleted(); });
    EXPECT_TRUE(state.IsFaulted());
    sim->FailNext(SimOperation::GetRadios, static_cast<std::int32_t>(0x8007001F));
    const auto registered = radio->TryRegisterBtStateChange();
    WaitUntil([&] { return registered.IsCompleted(); });
    EXPECT_TRUE(registered.IsFaulted());
    std::size_t errors = 0;
    for (const auto& line : log->Lines()) {
        errors += line.level == Brindlewave::UiCommon::level_enum::err ? 1 : 0;
    }
    // One error line for each of the two failed operations, so a fault is logged once on its way
    // to the caller.
    EXPECT_EQ(errors, 2U);
}

// Adds nothing to the fixture; it gives the adapter tests a suite name of their own.
class AdapterTest : public Testing::DeviceFixture {};

TEST_F(AdapterTest, TheAdaptersAddressAsColonJoinedPairsOrNullWithoutOne) {
    const auto provider = Bluetooth::BtAdapterInfoProvider::Create();
    // The adapter's own address is written in upper case, while the id conversions in the next
    // test keep the lower case of the id.
    EXPECT_EQ(Finish(provider->GetLocalBtAddress()), std::optional<std::string>("00:1A:7D:DA:71:13"));
    sim->RemoveAdapter();
    EXPECT_EQ(Finish(provider->GetLocalBtAddress()), std::nullopt);
}

TEST_F(AdapterTest, IdConversionsGiveTheAddressesInsideTheIds) {
    const auto utils = Bluetooth::BtUtilsWrapper::Create();
    // An id joins two addresses with a dash: the adapter's comes first and the device's second.
    // The two conversions each pick one of them.
    EXPECT_EQ(utils->ConvertBluetoothIdToMacAddress(ClassicId()), std::optional<std::string>("a4:c3:f0:11:22:33"));
    EXPECT_EQ(utils->GetLocalBluetoothAdapterFromId(ClassicId()), std::optional<std::string>("00:1a:7d:da:71:13"));
    // An id of another form, or none at all, gives null and no exception.
    EXPECT_EQ(utils->ConvertBluetoothIdToMacAddress("USB#1234"), std::nullopt);
    EXPECT_EQ(utils->GetLocalBluetoothAdapterFromId(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
