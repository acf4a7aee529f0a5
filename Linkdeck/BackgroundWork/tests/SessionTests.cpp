/*
 * Drives a Session through start, stop and teardown with fakes in place of its collaborators.
 * Several fakes write to one shared journal, so the order of steps across them can be compared as
 * a single list of lines. Time comes from a manual clock that the tests advance, which makes
 * durations and timeouts exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundWork/Session.h"
#include "Common/Testing/RecordingLogger.h"
#include "SessionFakes.h"
#include "plat/Clock.h"

namespace {

using namespace std::chrono_literals;
using BackgroundWork::Session;
using namespace BackgroundWork::Testing;
using Lines = std::vector<std::string>;

constexpr auto kDeadline = 30s;

class SessionTest : public testing::Test {
protected:
    // The app-service pipe gets no journal, so its state shows up only through the launcher's
    // "launched true" and "launched false" lines.
    std::shared_ptr<Session> MakeSession() {
        return std::make_shared<Session>(Session::Dependencies{
            [this](const std::string&) { journal_->Add("registry"); },
            std::make_shared<FakeWebObjectProvider>(journal_), js_, launcher_,
            appService_, server_, suspendHandler_, clock_});
    }
    // Get() rethrows a failure of the work, so a test that expects one waits on the task itself. A
    // timeout ends only this helper, because a fatal assertion returns from the function it stands
    // in.
    void Await(plat::Task<void> work) {
        ASSERT_TRUE(work.WaitFor(kDeadline));
        work.Get();
    }
    // The journal from `from` on.
    [[nodiscard]] Lines Since(std::size_t from) const {
        // Clamping `from` to the size gives an empty list when nothing was added, instead of an
        // iterator past the end.
        const auto lines = journal_->Lines();
        return Lines(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end());
    }
    [[nodiscard]] bool Logged(std::string_view text) const {
        const auto texts = log_->Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock_{clock_};
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
    std::shared_ptr<FakeJsController> js_ = std::make_shared<FakeJsController>(journal_);
    std::shared_ptr<FakeLauncher> launcher_ = std::make_shared<FakeLauncher>(journal_);
    std::shared_ptr<FakePipe> appService_ = std::make_shared<FakePipe>();
    std::shared_ptr<FakeIpcServer> server_ = std::make_shared<FakeIpcServer>(journal_);
    std::shared_ptr<LinkdeckPwa::WebObjects::App::AppSuspendHandler> suspendHandler_ =
        std::make_shared<LinkdeckPwa::WebObjects::App::AppSuspendHandler>();
};

TEST_F(SessionTest, StartsInOrderAndForwardsMessagesAndAppServiceStateUntilStopped) {
    auto session = MakeSession();
    // The companion connects while the launch waits for it: the launch hears of it.
    launcher_->WhileLaunching = [this] { appService_->SetConnected(true); };
    Await(session->Start());
    EXPECT_EQ(journal_->Lines(),
              (Lines{"registry", "provide", "js start 2", "launch startup", "launched true", "server start"}));

    plat::ValueSet message;
    message.Insert("__type", std::int32_t{0});
    server_->Receive(message);
    appService_->SetConnected(false);
    // The start wrote six lines, so index 6 is the first one after it. These two move the next
    // index to 8, and the three lines of the stop move it to 11.
    EXPECT_EQ(Since(6), (Lines{"js event __type", "launched false"}));

    // The clock moves while the server is stopping, so the logged duration is exactly 1500ms.
    server_->OnStop = [this] { clock_->Advance(1500ms); };
    Await(session->Stop());
    EXPECT_EQ(Since(8), (Lines{"server stop", "launched false", "js halt"}));
    EXPECT_TRUE(Logged("Leave, Stop took 1500ms"));

    // Nothing reaches the stopped session.
    server_->Receive(message);
    appService_->SetConnected(true);
    Await(session->Teardown());
    // A forwarded message or connection would have added "js event __type" or "launched true"
    // ahead of this line.
    EXPECT_EQ(Since(11), (Lines{"js stop"}));
}

TEST_F(SessionTest, AFailedStartFailsAndStopStillRuns) {
    js_->FailStart();
    auto session = MakeSession();
    auto start = session->Start();
    ASSERT_TRUE(start.WaitFor(kDeadline));
    EXPECT_THROW(start.Get(), plat::InvalidOperationException);
    // The failure ends the sequence at the script start: no launch and no server start follow.
    EXPECT_EQ(journal_->Lines(), (Lines{"registry", "provide", "js start 2"}));
    Await(session->Stop());
    EXPECT_EQ(Since(3), (Lines{"server stop", "launched false", "js halt"}));
}

TEST_F(SessionTest, AScriptThatDoesNotFinishSuspendingIsGivenThreeSeconds) {
    // The handler does nothing to report that it has finished, so the stop has to run into its
    // time limit.
    const auto token = suspendHandler_->add_SuspendingApp([] {});
    auto session = MakeSession();
    Await(session->Start());
    auto stop = session->Stop();
    // 2999ms leaves the stop pending and one more millisecond reaches 3000ms, which pins the limit
    // from both sides.
    clock_->Advance(2999ms);
    EXPECT_FALSE(stop.IsCompleted());
    clock_->Advance(1ms);
    Await(stop);
    EXPECT_TRUE(Logged("JS failed to perform service teardown. performing in container."));
    EXPECT_EQ(journal_->Lines().back(), "js halt");
    suspendHandler_->remove_SuspendingApp(token);
}

}  // namespace
