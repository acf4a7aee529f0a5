// The HID device client over an in-memory companion pipe: the requests as sent, the answers a
// Connect takes, the companion's messages, pipe hand-overs, a Connect that cannot wait for the
// UI thread, and the client as the core's HID device role.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/InMemoryDuplexPipe.h"
#include "Common/Testing/RecordingLogger.h"
#include "InputWrapper/HidDeviceRole.h"
#include "InputWrapper/UwpHIDDeviceClient.h"
#include "Support/MainDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"

namespace Brindlewave::InputWrapper {
namespace {

using Brindlewave::Testing::InMemoryDuplexPipe;
using Bytes = std::vector<std::uint8_t>;

plat::ValueSet Message(std::vector<std::pair<std::string, plat::Value>> entries) {
    plat::ValueSet message;
    for (auto& [key, value] : entries) {
        message.Insert(key, std::move(value));
    }
    return message;
}

class HidDeviceClientTest : public ::testing::Test {
protected:
    ~HidDeviceClientTest() override { UwpHIDDeviceClient::SetPipe(nullptr); }

    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : log->Lines()) {
            count += line.line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::unique_ptr<plat::EventLoop> ui = plat::EventLoop::Start("ui");
    LinkdeckPwa::Testing::ScopedMainDispatcher main{*ui};
    std::shared_ptr<InMemoryDuplexPipe> pipe = std::make_shared<InMemoryDuplexPipe>();
    std::shared_ptr<UwpHIDDeviceClient> client = UwpHIDDeviceClient::Create();
};

TEST_F(HidDeviceClientTest, ConnectAnswersTheCompanionsResultOrMinusOne) {
    struct Case {
        const char* name;
        bool piped;
        InMemoryDuplexPipe::Answer answer;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"no pipe", false, {}, -1},
        {"a result", true, [](const plat::ValueSet&) { return Message({{"Result", 0}}); }, 0},
        {"another result", true, [](const plat::ValueSet&) { return Message({{"Result", 7}}); }, 7},
        {"no result", true, [](const plat::ValueSet&) { return plat::ValueSet{}; }, -1},
        {"not an int", true, [](const plat::ValueSet&) { return Message({{"Result", "0"}}); }, -1},
        {"a failing pipe", true,
         [](const plat::ValueSet&) -> plat::ValueSet { throw plat::IOException("broken pipe"); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pipe->SetAnswer(c.answer);
        UwpHIDDeviceClient::SetPipe(c.piped ? pipe : nullptr);
        EXPECT_EQ(client->Connect("A4:C3:F0:11:22:33"), c.expected);
    }
    EXPECT_EQ(Logged("ex="), 2U);
    const auto sent = pipe->Sent();
    ASSERT_FALSE(sent.empty());
    const auto& request = sent.front();
    EXPECT_EQ(request.At("class").AsString(), "UwpHIDDeviceClient");
    EXPECT_EQ(request.At("function").AsString(), "Connect");
    EXPECT_EQ(request.At("param1").AsValueSet().At("type").AsString(), "System.String");
    EXPECT_EQ(request.At("param1").AsValueSet().At("value").AsString(), "A4:C3:F0:11:22:33");
}

TEST_F(HidDeviceClientTest, ReportsAndDisconnectAreSentWithoutWaitingInOrder) {
    UwpHIDDeviceClient::SetPipe(pipe);
    client->SendReport(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
    client->Disconnect();
    ASSERT_TRUE(pipe->WaitForSent(2));
    const auto sent = pipe->Sent();
    EXPECT_EQ(sent[0].At("function").AsString(), "SendReport");
    EXPECT_EQ(sent[0].At("param1").AsValueSet().At("type").AsString(), "System.Byte[]");
    EXPECT_EQ(sent[0].At("param1").AsValueSet().At("value").AsBytes(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sent[1].At("class").AsString(), "UwpHIDDeviceClient");
    EXPECT_EQ(sent[1].At("function").AsString(), "Disconnect");
    EXPECT_FALSE(sent[1].Contains("param1"));
    EXPECT_EQ(Logged("length=4"), 1U);
    // A failing send is only logged.
    pipe->SetAnswer([](const plat::ValueSet&) -> plat::ValueSet { throw plat::IOException("gone"); });
    client->Disconnect();
    ASSERT_TRUE(pipe->WaitForSent(3));
    std::promise<void> drained;
    ui->Post([&] { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_EQ(Logged("ex="), 1U);
}

TEST_F(HidDeviceClientTest, OnlyTheCompanionsDisconnectedOfThisClassIsRaised) {
    std::atomic<int> raised{0};
    (void)client->add_Disconnected([&] { ++raised; });
    const auto other = std::make_shared<InMemoryDuplexPipe>();
    UwpHIDDeviceClient::SetPipe(other);
    UwpHIDDeviceClient::SetPipe(pipe);
    UwpHIDDeviceClient::SetPipe(pipe);
    other->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Disconnected"}}));
    EXPECT_EQ(raised, 0);  // the pipe handed over is let go
    pipe->Deliver(Message({{"class", "DriverVerifier"}, {"event", "Disconnected"}}));
    pipe->Deliver(Message({{"event", "Disconnected"}}));
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}}));
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Connected"}}));
    EXPECT_EQ(raised, 0);
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Disconnected"}}));
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Disconnected"}}));
    EXPECT_EQ(raised, 2);
    UwpHIDDeviceClient::SetPipe(nullptr);
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Disconnected"}}));
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(Logged("Pipe not set"), 1U);
    EXPECT_EQ(Logged("Pipe set"), 3U);
}

TEST_F(HidDeviceClientTest, ConnectThatCannotWaitForTheUiThreadAnswersAtOnce) {
    pipe->SetAnswer([](const plat::ValueSet&) { return Message({{"Result", 0}}); });
    UwpHIDDeviceClient::SetPipe(pipe);
    std::promise<std::int32_t> onUi;
    ui->Post([&] { onUi.set_value(client->Connect("A4:C3:F0:11:22:33")); });
    auto answer = onUi.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), -1);
    {
        const LinkdeckPwa::Testing::ScopedMainDispatcher none(nullptr);
        EXPECT_EQ(client->Connect("A4:C3:F0:11:22:33"), -1);
    }
    EXPECT_TRUE(pipe->Sent().empty());
    EXPECT_EQ(Logged("cannot wait for the UI thread"), 2U);
}

TEST_F(HidDeviceClientTest, TheRoleCarriesTheCoresLinkToTheCompanion) {
    pipe->SetAnswer([](const plat::ValueSet& request) {
        return request.At("function").AsString() == "Connect" ? Message({{"Result", 0}}) : plat::ValueSet{};
    });
    UwpHIDDeviceClient::SetPipe(pipe);
    const auto role = HidDeviceRole::Register();
    EXPECT_EQ(plat::corepwa::host::RegisteredHidDevice(), role);
    std::atomic<int> lost{0};
    role->OnDisconnected([&] { ++lost; });
    EXPECT_EQ(role->Connect("A4:C3:F0:11:22:33"), 0);
    const Bytes report{0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    role->SendReport(report);
    ASSERT_TRUE(pipe->WaitForSent(2));
    EXPECT_EQ(pipe->Sent()[1].At("param1").AsValueSet().At("value").AsBytes(), report);
    pipe->Deliver(Message({{"class", "UwpHIDDeviceClient"}, {"event", "Disconnected"}}));
    EXPECT_EQ(lost, 1);
    plat::corepwa::host::RegisterHidDevice(nullptr);
}

}  // namespace
}  // namespace Brindlewave::InputWrapper
