#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "CallbackTestSupport.h"
#include "CoreSwigUwp/obex/SmsReconnectable.h"

namespace Brindlewave::Swig::testing {
namespace {

using obex::Sms;
using obex::SmsReconnectable;
namespace orows = ::Brindlewave::Swig::obex::rows;

class SmsDirectorTest : public BridgeTest {
protected:
    void SetUp() override {
        obex::ObexPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)obex::ObexPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

// Overrides sendMessage alone.
class SendingSms : public Sms {
public:
    SendingSms() : Sms(OverridesOf<SendingSms>()) {}
    void sendMessage(Type type, Text, Numbers, Contents, Text, std::uint64_t,
                     TextCompletion) override {
        types.push_back(static_cast<std::int32_t>(type));
    }
    std::vector<std::int32_t> types;
};

// Overrides the conversation list and calls the base from inside; sees incoming messages.
class ListingSms : public Sms {
public:
    ListingSms() : Sms(OverridesOf<ListingSms>()) {}
    void getConvoListThroughBt(std::uint16_t idx, std::uint16_t count,
                               ConversationsCompletion callback) override {
        ++calls;
        Sms::getConvoListThroughBt(idx, count, std::move(callback));
    }
    void dispatchOnIncomingMessage(Message message) override {
        messages.push_back(message != nullptr);
    }
    int calls = 0;
    std::vector<bool> messages;
};

class ReconnectingSms : public SmsReconnectable {
public:
    ReconnectingSms() : SmsReconnectable(nullptr) {}
    void connect(Peer, Completion) override { ++connects; }
    int connects = 0;
};

TEST_F(SmsDirectorTest, TheClassItselfHandsNoSlotsAndASubclassOnlyItsOverrides) {
    const auto before = core::CallCount("Sms_director_connect");
    {
        Sms sms;
        EXPECT_EQ(sms.ConnectedSmsSlots(), Sms::SmsOverrides{});
        EXPECT_EQ(core::CallCount("Sms_director_connect"), before + 1);
    }
    const auto sending = Sms::Make<SendingSms>();
    Sms::SmsOverrides only9{};
    only9[9] = true;
    EXPECT_EQ(sending->ConnectedSmsSlots(), only9);
    const auto listing = Sms::Make<ListingSms>();
    Sms::SmsOverrides listingSlots{};
    listingSlots[10] = true;
    listingSlots[17] = true;
    EXPECT_EQ(listing->ConnectedSmsSlots(), listingSlots);
}

TEST_F(SmsDirectorTest, CoreCallsReachOverridesWithTheirValuesAsGiven) {
    const auto sending = Sms::Make<SendingSms>();
    // A type outside the enumeration passes through as its value.
    obex::ObexPINVOKE::Invoke<orows::Sms_sendMessage>(Sms::getCPtr(sending.get()), 7, "id",
                                                      nullptr, nullptr, "", 30000, nullptr);
    EXPECT_EQ(sending->types, std::vector<std::int32_t>{7});

    const auto listing = Sms::Make<ListingSms>();
    obex::ObexPINVOKE::Invoke<orows::Sms_dispatchOnIncomingMessage>(Sms::getCPtr(listing.get()),
                                                                     nullptr);
    EXPECT_EQ(listing->messages, std::vector<bool>{false});
}

TEST_F(SmsDirectorTest, ABaseCallFromAnOverrideTakesTheExplicitEntry) {
    ScopedMainDispatcher ui;
    const auto listing = Sms::Make<ListingSms>();
    const auto explicitBefore = core::CallCount("Sms_getConvoListThroughBtSwigExplicitSms");
    std::optional<std::int32_t> answer;
    listing->getConvoListThroughBt(0, 5, [&](auto, std::shared_ptr<common::error_code> ec) {
        answer = ec->value();
    });
    EXPECT_EQ(listing->calls, 1);
    EXPECT_EQ(core::CallCount("Sms_getConvoListThroughBtSwigExplicitSms"), explicitBefore + 1);
    core::RunOnCoreThread([] {});
    ui->Drain();
    EXPECT_EQ(answer, 20004);  // not connected
}

TEST_F(SmsDirectorTest, EachLevelHoldsOneShareReleasedOnce) {
    const auto before = core::Counts("Sms");
    {
        Sms sms;
        EXPECT_EQ(core::Counts("Sms").live, before.live + 1);
        sms.Dispose();
        sms.Dispose();
    }
    EXPECT_EQ(core::Counts("Sms").deleted, before.deleted + 1);
    const auto reconnectableBefore = core::Counts("SmsReconnectable");
    const auto smsBefore = core::Counts("Sms");
    const auto serviceBefore = core::Counts("IBluetoothService");
    {
        common::UintVector intervals;
        SmsReconnectable sms(&intervals);
        EXPECT_EQ(core::Counts("SmsReconnectable").live, reconnectableBefore.live + 1);
        EXPECT_EQ(core::Counts("Sms").live, smsBefore.live + 1);
        EXPECT_EQ(core::Counts("IBluetoothService").live, serviceBefore.live + 1);
    }
    EXPECT_EQ(core::Counts("SmsReconnectable").deleted, reconnectableBefore.deleted + 1);
    EXPECT_EQ(core::Counts("Sms").deleted, smsBefore.deleted + 1);
    EXPECT_EQ(core::Counts("IBluetoothService").deleted, serviceBefore.deleted + 1);
}

TEST_F(SmsDirectorTest, AReconnectableSubclassIsNeverCalledByTheCore) {
    ReconnectingSms sms;
    // The core's dispatching connect finds no slot and runs its own.
    obex::ObexPINVOKE::Invoke<orows::Sms_connect>(Sms::getCPtr(&sms), nullptr, nullptr);
    EXPECT_EQ(sms.connects, 0);
    sms.connect(nullptr, nullptr);
    EXPECT_EQ(sms.connects, 1);
    EXPECT_EQ(sms.ConnectedSmsSlots(), Sms::SmsOverrides{});
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
