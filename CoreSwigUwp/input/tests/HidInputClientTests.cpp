// The HID input client over the recorder role (the PC's HID link has no simulated peer): the
// web object's sequence (configuration, a fresh context, subscriptions, connect), the reports
// the context's events become, pausing, the idle time-out on the core's clock, the role's
// disconnection, and disposal while the core is inside a context slot.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallbackTestSupport.h"
#include "CoreSwigUwp/input/HidInputClient.h"
#include "InputTestSupport.h"
#include "plat/EventLoop.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::HidInputClient;
using input::IInputContext;
using Bytes = std::vector<std::uint8_t>;
namespace bt = ::Brindlewave::Swig::bluetooth;

// A UI thread of the test's own: a main dispatcher over an event loop.
class LoopDispatcher final : public Threading::IDispatcher {
public:
    [[nodiscard]] bool HasThreadAccess() const override { return loop_->HasThreadAccess(); }
    void Stop() { loop_->ShutdownGracefully().Wait(); }

protected:
    plat::Task<void> DoInvoke(Threading::Action work) override {
        (void)loop_->TryPost(std::move(work));
        return plat::CompletedTask();
    }
    plat::Task<void> DoInvokeTask(Threading::AsyncAction work) override {
        (void)loop_->TryPost(
            [work = std::move(work)] { plat::Detach(Threading::StartWork(work)); });
        return plat::CompletedTask();
    }

private:
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("ui");
};

class ScopedUiThread {
public:
    ScopedUiThread() : previous_(Threading::MainThreadDispatcher::Dispatcher()) {
        Threading::MainThreadDispatcher::SetDispatcher(dispatcher_);
    }
    ~ScopedUiThread() {
        dispatcher_->Stop();
        Threading::MainThreadDispatcher::SetDispatcher(previous_);
    }
    ScopedUiThread(const ScopedUiThread&) = delete;
    ScopedUiThread& operator=(const ScopedUiThread&) = delete;
    [[nodiscard]] bool OnIt() const { return dispatcher_->HasThreadAccess(); }

private:
    std::shared_ptr<LoopDispatcher> dispatcher_ = std::make_shared<LoopDispatcher>();
    std::shared_ptr<Threading::IDispatcher> previous_;
};

// The web page's context: the two operations the client asks once connected, recorded with
// their thread; `gate` holds getSystemMouseSpeed until opened.
struct PageContext : IInputContext {
    PageContext() : IInputContext(OverridesOf<PageContext>()) {}
    std::uint32_t getSystemMouseSpeed() override {
        Enter("getSystemMouseSpeed");
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return !gated; });
        running = false;
        return 10;
    }
    bool getInputSurfaceRectWithinScreen(Rect* rect) override {
        Enter("getInputSurfaceRectWithinScreen");
        rect->right(1920);
        rect->bottom(1080);
        running = false;
        return true;
    }
    void Enter(std::string operation) {
        running = true;
        asked.Add(std::move(operation));
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            gated = false;
        }
        opened.notify_all();
    }

    Arrivals<std::string> asked;
    std::atomic<bool> running{false};
    std::mutex mutex;
    std::condition_variable opened;
    bool gated = false;
};

class HidClients : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ::plat::corepwa::host::RegisterHidDevice(role);
    }
    void TearDown() override {
        ::plat::corepwa::host::RegisterHidDevice(nullptr);
        core::RunOnCoreThread([] {});
        InputTest::TearDown();
    }

    // The web object's sequence before the first connect.
    void Prepare(bool iphone) {
        KVStore config;
        config.setStringAt(Text(HidInputClient::kHintKey), Text(iphone ? "ios" : "android"));
        config.setBoolAt(Text(HidInputClient::kAppleKey), iphone);
        client = std::make_unique<HidInputClient>(&config);
        context = IInputContext::Make<PageContext>();
        client->setInputContext(context.get());
        (void)client->onDisconnected()->connect([this](std::shared_ptr<error_code> ec) {
            disconnections.Add({ec->value(), ui.OnIt()});
        });
        (void)client->onConnected()->connect([this] { connections.Add(ui.OnIt()); });
    }
    // connect, its answer and, on success, onConnected; each on the UI thread.
    std::int32_t Connect() {
        const auto before = answers.Values().size();
        client->connect(peer, [this](std::shared_ptr<error_code> ec) {
            answers.Add({ec->value(), ui.OnIt()});
        });
        EXPECT_TRUE(answers.WaitFor(before + 1));
        const auto answer = answers.Values().back();
        EXPECT_TRUE(answer.second);
        return answer.first;
    }
    Bytes NextReport() {
        EXPECT_TRUE(role->WaitForReports(++reportsSeen));
        const auto reports = role->Reports();
        return reports.size() >= reportsSeen ? reports[reportsSeen - 1] : Bytes{};
    }
    // Once the core's worker let go of the client, so the test ends with no native leftovers.
    void Dispose() {
        core::FlushHidClient(client->CPtr());
        client->Dispose();
        context->Dispose();
    }

    std::shared_ptr<core::HidDeviceRecorder> role = std::make_shared<core::HidDeviceRecorder>();
    const CMacAddress address{std::uint64_t{0xAABBCCDDEEFF}};
    const std::shared_ptr<bt::BluetoothPeer> peer =
        std::make_shared<bt::BluetoothPeer>(&address, Text("phone"), 0x5A020C, true);
    std::unique_ptr<HidInputClient> client;
    std::shared_ptr<PageContext> context;
    Arrivals<std::pair<std::int32_t, bool>> answers;
    Arrivals<std::pair<std::int32_t, bool>> disconnections;
    Arrivals<bool> connections;
    std::size_t reportsSeen = 0;
    // Last, so it stops first: no delivery reaches the members above once they are gone.
    ScopedUiThread ui;
};

TEST_F(HidClients, TheWebObjectsSequenceConnectsAndKeysBecomeBootKeyboardReports) {
    Prepare(false);
    const auto first = client->onConnected();
    const auto second = client->onConnected();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->CPtr(), second->CPtr());
    EXPECT_EQ(Connect(), 0);
    ASSERT_TRUE(connections.WaitFor(1));
    EXPECT_EQ(connections.Values(), std::vector<bool>{true});
    EXPECT_EQ(role->Addresses(), std::vector<std::string>{"AA:BB:CC:DD:EE:FF"});
    // Once connected, the core asks the context from its own thread.
    ASSERT_TRUE(context->asked.WaitFor(2));
    EXPECT_EQ(context->asked.Values(), (std::vector<std::string>{
                                           "getSystemMouseSpeed", "getInputSurfaceRectWithinScreen"}));
    for (const auto thread : context->asked.Threads()) {
        EXPECT_EQ(thread, core::CoreThreadId());
    }

    context->onKeyDown()->call(0x41, 0x1E, 1);
    context->onKeyUp()->call(0x41, 0x1E);
    EXPECT_EQ(NextReport(), (Bytes{0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(NextReport(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    context->onRelativeMouseMove()->call(5, -3);
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x05, 0xFD, 0x00}));
    EXPECT_EQ(Connect(), 20001);  // already connected
    Dispose();
}

TEST_F(HidClients, DimensionsAndRotationAreTakenAtAnyTimeAndPlaceTouches) {
    Prepare(false);
    using Pointer = IInputContext::ePointerType;
    context->onLogicalDimensionsChanged()->call(100, 200, 1.0, 0);  // before: kept
    ASSERT_EQ(Connect(), 0);
    context->onPointerDown()->call(Pointer::CONTEXT_POINTER_TYPE_TOUCH, 1, 50, 100, true);
    // tip, contact 1, x = y = 16383 little-endian
    EXPECT_EQ(NextReport(), (Bytes{0x03, 0x01, 0x01, 0xFF, 0x3F, 0xFF, 0x3F}));
    // The web object raises both again after connecting; the latest values hold.
    context->onLogicalDimensionsChanged()->call(200, 100, 1.0, 0);
    context->onRotationChanged()->call(0);
    context->onPointerUp()->call(Pointer::CONTEXT_POINTER_TYPE_TOUCH, 1, 200, 0, true);
    EXPECT_EQ(NextReport(), (Bytes{0x03, 0x00, 0x01, 0xFF, 0x7F, 0x00, 0x00}));
    // A quarter turn clockwise: the top left corner of 200 x 100 becomes the top right of
    // 100 x 200.
    context->onRotationChanged()->call(90);
    context->onPointerDown()->call(Pointer::CONTEXT_POINTER_TYPE_PEN, 2, 0, 0, true);
    EXPECT_EQ(NextReport(), (Bytes{0x03, 0x01, 0x02, 0xFF, 0x7F, 0x00, 0x00}));
    // Wheel deltas in notches of 120, at least one.
    context->onRelativeMouseWheel()->call(240, 0, 0);
    context->onRelativeMouseWheel()->call(-30, 0, 0);
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x00, 0x00, 0xFF}));
    Dispose();
}

TEST_F(HidClients, AnIphoneGetsKeyboardAndMouseReportsOnly) {
    Prepare(true);
    ASSERT_EQ(Connect(), 0);
    EXPECT_FALSE(core::HidClientState(HidInputClient::getCPtr(client.get())).digitizer);
    context->onPointerDown()->call(IInputContext::ePointerType::CONTEXT_POINTER_TYPE_PEN, 1, 5,
                                   5, true);
    context->onMouseClickDown()->call(IInputContext::eMouseButton::CONTEXT_MOUSE_BUTTON_RIGHT, 0,
                                      0);
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(role->Reports().size(), 1u);
    Dispose();
}

TEST_F(HidClients, PausingStopsReportsAndResumingRestoresThem) {
    Prepare(false);
    ASSERT_EQ(Connect(), 0);
    client->pauseConnection();
    context->onRelativeMouseMove()->call(1, 1);
    client->resumeConnection();
    context->onRelativeMouseMove()->call(2, 2);
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x02, 0x02, 0x00}));
    core::RunOnCoreThread([] {});
    EXPECT_EQ(role->Reports().size(), 1u);
    Dispose();
}

TEST_F(HidClients, AFailedRoleConnectAnswers20002AndNothingIsSent) {
    Prepare(false);
    role->SetConnectResult(-1);
    EXPECT_EQ(Connect(), 20002);
    context->onRelativeMouseMove()->call(1, 1);
    role->SetConnectResult(0);
    EXPECT_EQ(Connect(), 0);
    context->onRelativeMouseMove()->call(3, 3);
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x03, 0x03, 0x00}));
    Dispose();
}

TEST_F(HidClients, TheRolesDisconnectionRaisesOnDisconnectedAndADisconnectRightAfterAnswersZero) {
    Prepare(false);
    ASSERT_EQ(Connect(), 0);
    role->RaiseDisconnection();
    ASSERT_TRUE(disconnections.WaitFor(1));
    EXPECT_EQ(disconnections.Values().front(), (std::pair<std::int32_t, bool>{20005, true}));
    client->disconnect([this](std::shared_ptr<error_code> ec) {
        answers.Add({ec->value(), ui.OnIt()});
    });
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(answers.Values().back(), (std::pair<std::int32_t, bool>{0, true}));
    context->onRelativeMouseMove()->call(1, 1);
    core::RunOnCoreThread([] {});
    EXPECT_TRUE(role->Reports().empty());
    Dispose();
}

TEST_F(HidClients, TheIdleTimeOutOnTheCoresClockDisconnects) {
    core::UseManualCoreClock(true);
    Prepare(false);
    client->setIdleTimeout(1000);
    ASSERT_EQ(Connect(), 0);
    core::AdvanceCoreClock(std::chrono::milliseconds(900));
    context->onRelativeMouseMove()->call(1, 0);  // an event starts the time-out again
    EXPECT_EQ(NextReport(), (Bytes{0x02, 0x00, 0x01, 0x00, 0x00}));
    core::AdvanceCoreClock(std::chrono::milliseconds(900));
    core::RunOnCoreThread([] {});
    EXPECT_EQ(disconnections.Values().size(), 0u);
    core::AdvanceCoreClock(std::chrono::milliseconds(100));
    ASSERT_TRUE(disconnections.WaitFor(1));
    EXPECT_EQ(disconnections.Values().front().first, 20005);
    EXPECT_TRUE(role->WaitForDisconnects(1));
    Dispose();
    core::UseManualCoreClock(false);
}

TEST_F(HidClients, SettingsPassToTheCoreUnchanged) {
    Prepare(false);
    void* handle = HidInputClient::getCPtr(client.get());
    for (const std::uint64_t ms : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) {
        client->setIdleTimeout(ms);
        EXPECT_EQ(core::HidClientState(handle).idleTimeoutMs, ms);
    }
    EXPECT_TRUE(core::HidClientState(handle).digitizer);
    EXPECT_TRUE(core::HidClientState(handle).hasContext);
    client->setHidRemoteSdpRefresh(true);
    auto refreshes = std::make_shared<Arrivals<std::int32_t>>();
    (void)client->onHidSdpRefresh()->connect(
        [refreshes](std::shared_ptr<error_code> ec) { refreshes->Add(ec->value()); });
    // The largest time-out never ends the connection.
    ASSERT_EQ(Connect(), 0);
    ASSERT_TRUE(refreshes->WaitFor(1));
    EXPECT_EQ(refreshes->Values(), std::vector<std::int32_t>{0});
    Dispose();
}

TEST_F(HidClients, ANullConfigurationRaisesAtTheConstructor) {
    EXPECT_EQ(TypeOf(Thrown([] { HidInputClient client(nullptr); })),
              "System.ArgumentNullException");
}

TEST_F(HidClients, DisposingClientThenContextWhileTheCoreIsInsideASlotLeavesNoProgramCodeRunning) {
    Prepare(false);
    context->gated = true;
    ASSERT_EQ(Connect(), 0);
    // onConnected follows the answer on the UI thread; until it has run, its post holds native
    // objects the test's end would count as leaked.
    ASSERT_TRUE(connections.WaitFor(1));
    ASSERT_TRUE(context->asked.WaitFor(1));  // the core's thread is inside getSystemMouseSpeed
    void* coreContext = context->CPtr();
    void* coreClient = core::ShareOf("IBluetoothService", client->CPtr());
    client->Dispose();
    std::thread disposer([&] { context->Dispose(); });
    ASSERT_TRUE(core::WaitForContextSlotsConnectWaiting(coreContext, std::chrono::seconds(10)));
    context->Open();
    disposer.join();
    EXPECT_FALSE(context->running);
    // The core may still ask; the program's overrides are no longer connected.
    core::RunOnCoreThread([] {});
    EXPECT_EQ(context->asked.Values().size(), 1u);
    EXPECT_FALSE(context->running);
    core::FlushHidClient(coreClient);
    bt::BluetoothPINVOKE::Call<bt::rows::delete_IBluetoothService>(coreClient);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
