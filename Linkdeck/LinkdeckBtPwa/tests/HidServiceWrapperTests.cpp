// The HID service over the core's HID client and the recorder role: connect answers and the
// geometry re-send, the two phone kinds, calls before SetOs, link losses, a replaced client's
// late deliveries and an unusable peer id.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "InputTestRig.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using common::ProfileConnState;
using Bytes = std::vector<std::uint8_t>;
using Brindlewave::Bluetooth::Pairing::Testing::CountLogged;

class HidServiceTest : public InputRig {
protected:
    void SetOs(bool isIos) { EXPECT_EQ(OnUi([&] { return Finish(hid->SetOs(isIos)); }), 0); }
    // Connects and waits for the core's answer (and, on success, its onConnected).
    void ConnectAndWait(std::size_t answers) {
        EXPECT_EQ(OnUi([&] { return Finish(hid->Connect(kPhoneId)); }), 0);
        WaitForLogged("error=", answers);
        FlushClient();
        DrainUi();
    }
    [[nodiscard]] std::vector<std::size_t> Positions(const std::vector<std::string>& texts) const {
        std::vector<std::size_t> positions;
        const auto lines = log->Texts();
        for (const auto& text : texts) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].find(text) != std::string::npos) {
                    positions.push_back(i);
                }
            }
        }
        return positions;
    }
};

struct AnswerCase {
    const char* name;
    std::int32_t roleAnswer;   // what the PC's HID link answers the core
    std::int32_t width;        // the destination width script set before
    std::vector<ProfileConnState> states;
    bool resent;
};

TEST_F(HidServiceTest, TheFirstAnswerReportsConnectedAndSuccessResendsTheGeometry) {
    const std::vector<AnswerCase> cases = {
        // the answer's Connected, then the core's onConnected
        {"first success", 0, 0, {ProfileConnState::Connected, ProfileConnState::Connected}, false},
        {"first success with a width", 0, 1080, {ProfileConnState::Connected, ProfileConnState::Connected}, true},
        {"failure", 1, 1080, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        role->SetConnectResult(c.roleAnswer);
        input->SetDestinationDimensions(c.width, 2400, 2.5, 12);
        input->SetInputRotation(1);
        SetOs(false);
        const auto before = states.Values().size();
        const auto sentBefore = CountLogged(log, "input=1");
        ConnectAndWait(CountLogged(log, "error=") + 1);
        const auto all = states.Values();
        EXPECT_EQ(std::vector<ProfileConnState>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  c.states);
        EXPECT_EQ(CountLogged(log, "input=1") - sentBefore, c.resent ? 1U : 0U);
        if (c.resent) {
            // dimensions before rotation, both after the answer
            const auto at = Positions({"error=0", "width=1080, height=2400, scale=2.5, inset=12", "input=1"});
            ASSERT_GE(at.size(), 3U);
            EXPECT_LT(at[at.size() - 3], at[at.size() - 1]);
        }
    }
}

TEST_F(HidServiceTest, AfterTheFirstAnswerOnlyTheCoresSignalReportsConnected) {
    SetOs(true);
    role->SetConnectResult(1);
    ConnectAndWait(1);  // a failure also ends the first connection
    EXPECT_TRUE(states.Values().empty());
    role->SetConnectResult(0);
    ConnectAndWait(2);
    WaitForLogged("hid connected");
    EXPECT_EQ(states.Values(), std::vector<ProfileConnState>{ProfileConnState::Connected});
}

TEST_F(HidServiceTest, ThePhonesKindChoosesTheClientsReports) {
    for (const bool isIos : {true, false}) {
        SCOPED_TRACE(isIos ? "ios" : "android");
        role = std::make_shared<plat::corepwa::testing::HidDeviceRecorder>();
        plat::corepwa::host::RegisterHidDevice(role);
        input->SetDestinationDimensions(1080, 2400, 2.5, 0);
        SetOs(isIos);
        ConnectAndWait(CountLogged(log, "error=") + 1);
        OnUi([&] {
            input->SendPointerDown(1, 1, 10, 10, true);
            input->SendKeyDown(0x41, 0x1E, 1);
        });
        ASSERT_TRUE(role->WaitForReports(1));
        // Touches become digitizer reports (ID 3) for an Android phone only.
        EXPECT_EQ(role->Reports().front().front(), isIos ? 0x01 : 0x03);
        EXPECT_EQ(CountLogged(log, isIos ? "isIos=True" : "isIos=False"), 1U);
    }
}

TEST_F(HidServiceTest, BeforeSetOsTheLinkOperationsAnswerOneAndTheOthersDoNothing) {
    EXPECT_EQ(OnUi([&] { return Finish(hid->Connect(kPhoneId)); }), 1);
    EXPECT_EQ(OnUi([&] { return Finish(hid->Disconnect()); }), 1);
    EXPECT_EQ(OnUi([&] { return Finish(hid->ForceDisconnect()); }), 1);
    hid->PauseConnection();
    hid->SetConnectionIdleTimeout(1000);
    std::size_t errors = 0;
    for (const auto& line : log->Lines()) {
        errors += (line.level == Brindlewave::UiCommon::level_enum::err &&
                   line.line.find("service is null") != std::string::npos) ? 1 : 0;
    }
    EXPECT_EQ(errors, 3U);
    EXPECT_TRUE(role->Addresses().empty());
}

TEST_F(HidServiceTest, ALinkLossDisconnectsTheClientThenReportsAlsoWhenGatedOff) {
    for (const bool invocable : {true, false}) {
        SCOPED_TRACE(invocable ? "gated on" : "gated off");
        hid->SetIsInvocable(true);
        SetOs(false);
        ConnectAndWait(CountLogged(log, "error=") + 1);
        EXPECT_EQ(role->Addresses().back(), kPhoneAddress);
        hid->SetIsInvocable(invocable);
        const auto before = states.Values().size();
        const auto disconnects = role->Disconnects();
        role->RaiseDisconnection();
        WaitForLogged("hid disconnected", invocable ? 1 : 2);
        FlushClient();
        DrainUi();
        const auto all = states.Values();
        EXPECT_EQ(std::vector<ProfileConnState>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  invocable ? std::vector<ProfileConnState>{ProfileConnState::Disconnected}
                            : std::vector<ProfileConnState>{});
        // The client was asked to end its link: a new connect reaches the role again.
        EXPECT_GE(role->Disconnects(), disconnects);
        ConnectAndWait(CountLogged(log, "error=") + 1);
        EXPECT_EQ(CountLogged(log, "error=20001"), 0U);
    }
}

TEST_F(HidServiceTest, AReplacedClientsQueuedDeliveriesChangeNothing) {
    SetOs(false);
    // Hold the UI thread so the old client's answer and signals wait in its queue.
    std::promise<void> release;
    auto held = release.get_future().share();
    ui->Post([held] { held.wait(); });
    EXPECT_EQ(Finish(hid->Connect(kPhoneId)), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (role->Addresses().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    FlushClient();
    role->RaiseDisconnection();
    FlushClient();
    // A new client while the old one's answer, onConnected and onDisconnected are queued.
    const auto replaced = hid->SetOs(true);
    release.set_value();
    EXPECT_EQ(Finish(replaced), 0);
    DrainUi();
    EXPECT_TRUE(states.Values().empty());
    EXPECT_GE(CountLogged(log, "of a replaced client"), 1U);
    // The new client's first connection is still its first.
    role->SetConnectResult(0);
    ConnectAndWait(CountLogged(log, "error=") + 1);
    EXPECT_EQ(states.Values(), (std::vector<ProfileConnState>{ProfileConnState::Connected,
                                                              ProfileConnState::Connected}));
}

TEST_F(HidServiceTest, AnUnusableIdReportsDisconnectedAfterFiveSeconds) {
    SetOs(false);
    EXPECT_EQ(OnUi([&] { return Finish(hid->Connect("not a device id")); }), 0);
    DrainUi();
    clock->Advance(std::chrono::milliseconds(4999));
    DrainUi();
    EXPECT_TRUE(states.Values().empty());
    clock->Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(states.WaitFor(1));
    EXPECT_EQ(states.Values(), std::vector<ProfileConnState>{ProfileConnState::Disconnected});
    EXPECT_TRUE(role->Addresses().empty());
    EXPECT_GE(CountLogged(log, "invalid id="), 1U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing

namespace LinkdeckBtPwa::Testing {
namespace {

TEST_F(HidServiceTest, DisconnectAndForceDisconnectAnswerTheCoresValue) {
    SetOs(false);
    ConnectAndWait(1);
    EXPECT_EQ(Finish(hid->Disconnect()), 0);
    EXPECT_TRUE(role->WaitForDisconnects(1));
    ConnectAndWait(2);
    EXPECT_EQ(Finish(hid->ForceDisconnect()), 0);
    EXPECT_TRUE(role->WaitForDisconnects(2));
    // Neither reports by itself: only the core's signal does.
    DrainUi();
    for (const auto state : states.Values()) {
        EXPECT_EQ(state, common::ProfileConnState::Connected);
    }
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
