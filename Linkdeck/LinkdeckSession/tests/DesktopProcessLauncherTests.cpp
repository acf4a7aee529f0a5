// The companion's launcher on a manual clock over the in-memory full-trust launcher, and the
// Linux backing starting a real program.

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::DesktopProcess {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::InMemoryFullTrustProcessLauncher;
using Testing::Await;

class DesktopProcessLauncherTest : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t Count(const std::string& text) const { return Testing::LinesContaining(*log_, text); }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    // A manual clock, so the launch timeout passes only when a test advances it.
    std::shared_ptr<Testing::SignallingClock> clock_ = std::make_shared<Testing::SignallingClock>();
    std::shared_ptr<InMemoryFullTrustProcessLauncher> platform_ = std::make_shared<InMemoryFullTrustProcessLauncher>();
    std::shared_ptr<DesktopProcessLauncher> launcher_ = std::make_shared<DesktopProcessLauncher>(platform_, clock_);
};

TEST_F(DesktopProcessLauncherTest, CompanionConnectingInTimeGivesTheResult) {
    // The clock is never advanced in this test, so the launch can only complete through this
    // OnLaunched call, not through its timeout.
    platform_->SetLaunchHook([this](const std::optional<std::string>&) { launcher_->OnLaunched(true); });
    auto launch = launcher_->LaunchAsync(std::string(DesktopProcessLauncher::PARAMETER_GROUPID_STARTUP));
    Await(launch);
    EXPECT_EQ(Count("App service connection is True"), 1U);
    EXPECT_EQ(Count("Timeout elapsed"), 0U);
    EXPECT_FALSE(launcher_->IsLaunching());
    EXPECT_EQ(platform_->Launches(), (std::vector<std::optional<std::string>>{"startup"}));
}

TEST_F(DesktopProcessLauncherTest, SilentCompanionTimesOutAfterThreeSecondsAndASecondLaunchOnlyLogs) {
    auto first = launcher_->LaunchAsync(std::nullopt);
    // Waiting for the timer to be made matters: time advanced before it existed would not count
    // towards its three seconds.
    EXPECT_EQ(Await(clock_->timers.Next(0)), 3000ms);
    // The second call completes while the first is still pending. It only logs, which is why
    // Launches() below holds the first launch alone and no quit group.
    Await(launcher_->LaunchAsync(std::string(DesktopProcessLauncher::PARAMETER_GROUPID_QUIT)));
    EXPECT_EQ(Count("Already launching"), 1U);
    // Probes both sides of the limit: at 2999 ms the launch is still pending, and one more
    // millisecond reaches 3000 and ends it.
    clock_->Advance(2999ms);
    EXPECT_FALSE(first.IsCompleted());
    clock_->Advance(1ms);
    Await(first);
    EXPECT_EQ(Count("Timeout elapsed. App service not connected!!!!!!"), 1U);
    EXPECT_FALSE(launcher_->IsLaunching());
    EXPECT_EQ(platform_->Launches(), (std::vector<std::optional<std::string>>{std::nullopt}));

    launcher_->OnLaunched(true);  // too late: nothing waits
    platform_->SetLaunchHook([this](const std::optional<std::string>&) { launcher_->OnLaunched(false); });
    Await(launcher_->LaunchAsync(std::string(DesktopProcessLauncher::PARAMETER_GROUPID_PREINSTALL)));
    // An answer of false ends the launch just as true does. It is logged as the connection state
    // and is not treated as a timeout.
    EXPECT_EQ(Count("App service connection is False"), 1U);
    EXPECT_EQ(platform_->Launches().back(), std::optional<std::string>("preinstall"));
}

TEST_F(DesktopProcessLauncherTest, LaunchThatThrowsLeavesNoPendingLaunch) {
    // Fails one launch only; the launch further down goes through on the same platform object.
    platform_->FailNext(-2147024894);
    EXPECT_THROW(Await(launcher_->LaunchAsync(std::nullopt)), plat::PlatformException);
    EXPECT_FALSE(launcher_->IsLaunching());
    platform_->SetLaunchHook([this](const std::optional<std::string>&) { launcher_->OnLaunched(true); });
    Await(launcher_->LaunchAsync(std::nullopt));
    // Had the failed launch stayed marked as pending, the second call would have logged this line
    // and returned without launching.
    EXPECT_EQ(Count("Already launching"), 0U);
    EXPECT_EQ(Count("App service connection is True"), 1U);
}

TEST(LinuxFullTrustProcessLauncher, StartsTheCompanionWithTheGroupAndReapsIt) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("linkdeck-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto argvFile = folder / "argv";
    // The started program inherits this variable, and the file it names is read back below.
    ASSERT_EQ(::setenv("LINKDECK_ARGV_FILE", argvFile.c_str(), 1), 0);
    const std::filesystem::path probe(LINKDECK_ARGV_PROBE);
    plat::appmodel::LinuxFullTrustProcessLauncher launcher(probe.parent_path(), probe.filename().string());

    // The app blocks its stop signals in every thread; the companion must not inherit that.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigset_t before;
    // A new process starts with the signal mask of the thread that creates it, so blocking here
    // puts the launcher to the test. The saved mask is restored straight after the launch to leave
    // later tests unaffected.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
    Await(launcher.LaunchFullTrustProcessForCurrentAppAsync("startup"));
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
    // The file is read only after the exit, when the program can write nothing more to it.
    const int status = Await(launcher.Exited(launcher.LastPid()));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written(argvFile);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), probe.string() + "\nstartup\nstop signals open\nown process group\n");
    // With WNOHANG, 0 would mean the child still runs and its pid would mean it was left for the
    // caller to reap; -1 means no such child remains.
    EXPECT_EQ(::waitpid(launcher.LastPid(), nullptr, WNOHANG), -1) << "already reaped";

    // The folder exists but holds no such program, so this covers a failed start. Await sits
    // inside the check, so a failure thrown by the call or carried by the task both count.
    plat::appmodel::LinuxFullTrustProcessLauncher missing(folder, "no-such-companion");
    EXPECT_THROW(Await(missing.LaunchFullTrustProcessForCurrentAppAsync()), plat::PlatformException);
    ::unsetenv("LINKDECK_ARGV_FILE");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace LinkdeckSession::DesktopProcess
