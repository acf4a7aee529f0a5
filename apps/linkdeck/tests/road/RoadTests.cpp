// The road: the app's web objects driven by a page served over loopback HTTPS, against the
// simulated phone, each step checked on both sides (what the page reported, what reached
// the phone).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/PageReports.h"
#include "support/PageServer.h"
#include "support/RoadPhone.h"
#include "support/SessionRoadApp.h"

namespace Linkdeck::RoadTest {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;

// Generous: a step under ThreadSanitizer on a loaded machine takes a few seconds at most.
constexpr auto kStepDeadline = 30s;
const std::string kCertificates = LINKDECK_NET_TEST_DATA;
const std::string kPage = std::string(LINKDECK_ROAD_TEST_DATA) + "/index.html";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RoadTest : public ::testing::Test {
protected:
    RoadTest() {
        EXPECT_TRUE(phone.Offer().WaitFor(kStepDeadline)) << "the phone's message service did not start";
        app.Open(server.Origin() + "/");
    }

    // The step's report once it came and said ok; otherwise a failure naming the step.
    std::optional<PageReport> Passed(const std::string& step,
                                     const std::function<bool(const PageReport&)>& accept = {}) {
        const auto report = reports.WaitFor(step, kStepDeadline, accept);
        if (!report) {
            ADD_FAILURE() << "step " << step << ": the page never reported it\n" << reports.Transcript();
            return std::nullopt;
        }
        if (!report->ok) {
            ADD_FAILURE() << "step " << step << " failed: " << report->data.dump() << "\n" << reports.Transcript();
            return std::nullopt;
        }
        return report;
    }

    // Steps 1 to 5: load, pair, connect, read, send.
    void DriveToSent() {
        const auto load = Passed("load");
        ASSERT_TRUE(load);
        EXPECT_EQ(server.Requests(), std::vector<std::string>{"/"}) << "step load: the server";

        const auto pair = Passed("pair");
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->data["btId"], phone.ClassicId()) << "step pair";
        EXPECT_EQ(pair->data["leId"], phone.LeId()) << "step pair";
        // The system's dialog answers the prompt for the composed activator; a prompt that
        // reaches the page shows the phone's PIN.
        for (const auto& pin : pair->data["pins"]) {
            EXPECT_EQ(pin, RoadPhone::kPin) << "step pair";
        }
        EXPECT_TRUE(phone.IsBondedOnBothTransports()) << "step pair: the phone";

        const auto connect = Passed("connect");
        ASSERT_TRUE(connect);
        EXPECT_TRUE(phone.IsLinkUp(BluetoothTransport::Classic)) << "step connect: the phone";
        EXPECT_TRUE(phone.IsLinkUp(BluetoothTransport::LowEnergy)) << "step connect: the phone";

        const auto read = Passed("read");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->data["conversations"],
                  nlohmann::json::array({RoadPhone::kAliceConversation, RoadPhone::kBobConversation}))
            << "step read";
        for (const auto* conversation : {RoadPhone::kAliceConversation, RoadPhone::kBobConversation}) {
            EXPECT_EQ(read->data["texts"][conversation], nlohmann::json(RoadPhone::Texts(conversation)))
                << "step read: " << conversation;
        }

        const auto send = Passed("send");
        ASSERT_TRUE(send);
        const auto handle = send->data["handle"].get<std::string>();
        EXPECT_EQ(send->data["reported"], handle) << "step send";
        const auto sent = phone.Sent(handle);
        ASSERT_TRUE(sent) << "step send: the phone has no message " << handle;
        EXPECT_EQ(sent->message.content, "On my way") << "step send: the phone";
        ASSERT_EQ(sent->message.recipients.size(), 1U) << "step send: the phone";
        EXPECT_EQ(sent->message.recipients[0].tels, std::vector<std::string>{RoadPhone::kAliceNumber})
            << "step send: the phone";
    }

    PageReports reports;
    // The server and the phone's services outlive the app.
    PageServer server{kCertificates, ReadFile(kPage)};
    SessionRoadApp app{reports, kCertificates + "/root.pem"};
    RoadPhone phone{app.Bluetooth(), app.PhoneLine()};
};

TEST_F(RoadTest, ThePageDrivesTheWholeRoadAgainstThePhone) {
    ASSERT_NO_FATAL_FAILURE(DriveToSent());

    phone.PostNotification(77, "Dinner", "Table for two at eight", "com.example.chat", "Chat");
    const auto notification =
        Passed("notification", [](const PageReport& report) { return report.data["id"] == 77; });
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->data["title"], "Dinner") << "step notification";
    EXPECT_EQ(notification->data["message"], "Table for two at eight") << "step notification";
    EXPECT_EQ(notification->data["appName"], "Chat") << "step notification";

    const auto callId = phone.Ring("+15550123", "Carol");
    app.TriggerIncomingCall(callId);
    const auto incoming = Passed("call-incoming");
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->data["callId"], callId) << "step call";
    EXPECT_EQ(incoming->data["number"], "+15550123") << "step call";
    ASSERT_TRUE(Passed("call-talking"));
    EXPECT_TRUE(phone.HasLineEntry("Accept " + callId)) << "step call: the phone\n" << reports.Transcript();
    ASSERT_TRUE(Passed("call"));
    EXPECT_TRUE(phone.HasLineEntry("End " + callId)) << "step call: the phone\n" << reports.Transcript();

    app.Quit();
}

}  // namespace
}  // namespace Linkdeck::RoadTest
