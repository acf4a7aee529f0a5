// The road: the app's web objects driven by a page served over loopback HTTPS, against the
// simulated phone, each step checked on both sides (what the page reported, what reached
// the phone).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <functional>
#include <set>
#include <iterator>
#include <optional>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "support/PageReports.h"
#include "support/PageServer.h"
#include "support/RoadPhone.h"
#include "support/RoadApp.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"

#if defined(__SANITIZE_THREAD__)
// The page runs in JavaScriptCore, which is not built for ThreadSanitizer: its own locks and
// allocator are invisible to it, so only reports with one of its frames are ignored.
extern "C" const char* linkdeck_suite_tsan_suppressions();
extern "C" const char* linkdeck_suite_tsan_suppressions() {
    return "race:libjavascriptcoregtk-4.1.so.0\n";
}
#endif

namespace Linkdeck::RoadTest {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;

// Generous: a step under ThreadSanitizer on a loaded machine takes a few seconds at most.
constexpr auto kStepDeadline = 30s;
const std::string kCertificates = LINKDECK_NET_TEST_DATA;
const std::string kPage = std::string(LINKDECK_ROAD_TEST_DATA) + "/index.html";

// The names of the process's threads, one entry per thread.
std::multiset<std::string> ThreadNames() {
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test's Bluetooth world: the simulator and the phone line over it, answering on a loop of
// its own. It outlives the app.
struct BluetoothWorld {
    BluetoothWorld() {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = plat::DefaultClock();
        options.Context = loop->Context();
        options.Rfcomm = rfcomm;
        platform = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        phoneLine = plat::phoneline::sim::SimPhoneLinePlatform::Create({loop->Context(), platform->Store(), plat::DefaultClock()});
    }
    ~BluetoothWorld() { (void)loop->ShutdownGracefully().WaitFor(kStepDeadline); }

    [[nodiscard]] LinkdeckHosting::BluetoothBacking Backing() const {
        return {platform, rfcomm, loop->Context(), phoneLine};
    }

    std::unique_ptr<plat::EventLoop> loop = plat::EventLoop::Start("RoadBluetooth");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> platform;
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> phoneLine;
};

class RoadTest : public ::testing::Test {
protected:
    RoadTest() {
        EXPECT_TRUE(phone.Offer().WaitFor(kStepDeadline)) << "the phone's message service did not start";
        RoadApp::Options options;
        options.bluetooth = world.Backing();
        options.navigationUrl = server.Origin();
        options.extraTrustFile = kCertificates + "/root.pem";
        options.packageRoot = LINKDECK_PACKAGE_ROOT;
        threadsBefore = ThreadNames();
        app = std::make_unique<RoadApp>(std::move(options), reports);
    }
    ~RoadTest() override { app.reset(); }

    // The step's report once it came and said ok; otherwise a failure naming the step.
    std::optional<PageReport> Passed(const std::string& step,
                                     const std::function<bool(const PageReport&)>& accept = {}) {
        const auto report = reports.WaitFor(step, kStepDeadline, accept);
        if (!report) {
            ADD_FAILURE() << "step " << step << ": the page never reported it\n" << reports.Transcript() << AppLog();
            return std::nullopt;
        }
        if (!report->ok) {
            ADD_FAILURE() << "step " << step << " failed: " << report->data.dump() << "\n" << reports.Transcript()
                          << AppLog();
            return std::nullopt;
        }
        return report;
    }

    // The threads of ours that run now and did not before the app started. The libraries' own
    // pools are left out: JavaScriptCore's compiler threads and GLib's worker pool ("pool-N")
    // live for the process and grow with the machine's load, and threads that carry no name
    // of their own (the program's name) cannot be told from theirs.
    [[nodiscard]] std::multiset<std::string> ThreadsLeft() const {
        std::multiset<std::string> left;
        const auto after = ThreadNames();
        std::set_difference(after.begin(), after.end(), threadsBefore.begin(), threadsBefore.end(),
                            std::inserter(left, left.begin()));
        std::erase_if(left, [](const std::string& name) {
            return name == "JITWorker" || name.starts_with("pool-") || name == "linkdeck_road_t";
        });
        return left;
    }
    // What of ours still runs after a clean quit, not mended yet: threads of process-wide
    // platform objects the app leaves behind (the failure sources' loop, the toast platform, the
    // WebRTC engine's three threads). A thread beyond these is a new fault.
    [[nodiscard]] static std::multiset<std::string> KnownLeftoverThreads() {
        return {"FailureSources", "ToastPlatform", "pc_network_thre", "pc_signaling_th", "pc_worker_threa"};
    }

    // The app's last log lines, for a failure's message.
    [[nodiscard]] std::string AppLog() const {
        const auto lines = log->Lines();
        std::string text = "the app's last log lines:\n";
        for (auto it = lines.size() > kLogLines ? lines.end() - kLogLines : lines.begin(); it != lines.end(); ++it) {
            text += "  [" + it->tag + "] " + it->line + "\n";
        }
        return text;
    }

    // Steps 1 to 5: load, pair, connect, read, send.
    void DriveToSent() {
        const auto load = Passed("load");
        ASSERT_TRUE(load);
        EXPECT_TRUE(app->WaitForWebApplication(kStepDeadline)) << "step load: the window";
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

    // Step 8: the user's quit ends the process cleanly, and the phone sees the PC let go.
    void QuitCleanly() {
        // The window's start registered its trigger tasks (the phone tasks among them).
        EXPECT_GT(app->RegisteredTasks(), 0U) << "step quit: before";
        app->Quit();
        EXPECT_EQ(app->WaitForExit(kStepDeadline), std::optional<int>(0)) << "step quit";
        EXPECT_EQ(app->RegisteredTasks(), 0U) << "step quit: the user's quit leaves no trigger task behind";
        EXPECT_TRUE(app->WebViewReleased()) << "step quit: the page's web view outlived the app";
        // The PC closed every GATT session, service and LE device it opened on the phone.
        const auto open = world.platform->OpenCounts();
        EXPECT_EQ(open.Sessions, 0U) << "step quit: the phone";
        EXPECT_EQ(open.Services, 0U) << "step quit: the phone";
        EXPECT_EQ(open.Devices, 0U) << "step quit: the phone";
        app.reset();
        // (A second window in the process finds the first one's leftovers already running.)
        const auto left = ThreadsLeft();
        const auto known = KnownLeftoverThreads();
        EXPECT_TRUE(std::includes(known.begin(), known.end(), left.begin(), left.end()))
            << "step quit: threads still running: " << ::testing::PrintToString(left);
    }

    static constexpr std::size_t kLogLines = 80;

    // First: the app logs into it until its last thread ends.
    Brindlewave::Testing::ScopedRecordingLogger log;
    PageReports reports;
    // The server, the Bluetooth world and the phone outlive the app.
    PageServer server{kCertificates, ReadFile(kPage)};
    BluetoothWorld world;
    RoadPhone phone{world.platform, world.phoneLine};
    std::multiset<std::string> threadsBefore;
    std::unique_ptr<RoadApp> app;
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
    const auto incoming = Passed("call-incoming");
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->data["callId"], callId) << "step call";
    EXPECT_EQ(incoming->data["number"], "+15550123") << "step call";
    ASSERT_TRUE(Passed("call-talking"));
    EXPECT_TRUE(phone.HasLineEntry("Accept " + callId)) << "step call: the phone\n" << reports.Transcript();
    ASSERT_TRUE(Passed("call"));
    EXPECT_TRUE(phone.HasLineEntry("End " + callId)) << "step call: the phone\n" << reports.Transcript();

    QuitCleanly();
}

// The variation: the phone drops the classic link after the send; the message and hands-free
// objects report it, the LE link stays, and the quit still ends cleanly.
TEST_F(RoadTest, WhenThePhoneDropsTheClassicLinkItsObjectsReportItAndTheQuitStillEndsCleanly) {
    ASSERT_NO_FATAL_FAILURE(DriveToSent());

    phone.DropClassicLink();
    const auto lost = Passed("classic-lost");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->data["ObexSmsService"].back(), 0) << "step classic-lost";
    EXPECT_EQ(lost->data["HandsfreeService"].back(), 0) << "step classic-lost";
    EXPECT_TRUE(phone.IsLinkUp(BluetoothTransport::LowEnergy)) << "step classic-lost: the phone";

    QuitCleanly();
}

}  // namespace
}  // namespace Linkdeck::RoadTest
