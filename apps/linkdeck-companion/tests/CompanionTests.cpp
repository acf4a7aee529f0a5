// The companion as a whole, against a window side served in this process over the Unix-socket
// transport: which services it opens, what it answers, when it ends, and that one runs per
// user.

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <string>
#include <vector>

#include "AppService/AppServiceTestSupport.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckCompanion/AppServiceLinks.h"
#include "LinkdeckCompanion/Companion.h"
#include "LinkdeckCompanion/InstanceControl.h"
#include "SpawnedProcess.h"
#include "plat/appmodel/AppServiceTaskInstance.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace LinkdeckCompanion {
namespace {

namespace fs = std::filesystem;
using Brindlewave::AppService::AppServicePipe;
using Brindlewave::AppService::Testing::Await;
using Brindlewave::AppService::Testing::ConnectionFactory;
using Brindlewave::AppService::Testing::kDeadline;
using Brindlewave::AppService::Testing::Set;
using Brindlewave::AppService::Testing::UiLoop;
using Brindlewave::AppService::Testing::WaitQueue;
using Testing::SpawnedProcess;

// The window's end of one connection the companion opened.
struct WindowEnd {
    std::string service;
    std::string caller;
    // Held from the connection's arrival until Close completes it.
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral;
    std::shared_ptr<AppServicePipe> pipe;
    std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe> protocol;
    // Filled by the subscription made in Provide; Next takes the states in order.
    WaitQueue<bool> states;

    plat::ValueSet Send(plat::ValueSet message) const { return Await(protocol->SendMessageWithResult(std::move(message))); }
    // The protocol ends before the pipe it runs on. The teardown calls this again for ends a test
    // has already closed, so all three steps have to bear repeating.
    void Close() {
        protocol->Dispose();
        pipe->ReleaseConnection();
        deferral->Complete();
    }
};

plat::ValueSet Message(std::vector<std::pair<std::string, plat::Value>> entries) {
    plat::ValueSet set;
    for (auto& [key, value] : entries) {
        set.Insert(key, value);
    }
    return set;
}

// Plays the window's side in this process, while Companion::Run works on a thread of its own. Each
// test has its own runtime directory, so the control socket and the services of one do not meet
// those of another or of a companion the user really runs.
class CompanionTest : public ::testing::Test {
protected:
    CompanionTest() {
        // mkdtemp writes the final name into this array, so it cannot be a string literal. The
        // directory it makes is open to its owner only.
        char pattern[] = "/tmp/lkcomp-XXXXXX";
        runtime_ = mkdtemp(pattern);
        window_ = plat::appmodel::UnixAppServiceTransport::Create(
            {runtime_, std::string(plat::appmodel::PackageFamilyName()), binaryDirectory_, io_});
    }
    // The transport closes first, so that no new end arrives while the existing ones are closed.
    // The directory goes last, and its errors are ignored because a destructor must not throw.
    ~CompanionTest() override {
        window_->Close();
        for (const auto& end : ends_.Snapshot()) {
            end->Close();
        }
        window_.reset();
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }

    void Provide(std::string_view service) {
        window_->Provide(std::string(service), [this, name = std::string(service)](auto instance) {
            const auto details = std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                instance->TriggerDetails());
            auto end = std::make_shared<WindowEnd>();
            end->service = name;
            end->caller = details->CallerPackageFamilyName();
            end->deferral = instance->GetDeferral();
            // The pipe is made and bound on the UI loop's thread. Run has to be finished before
            // the next statement, which uses the pipe.
            ui_.Run([&] {
                end->pipe = std::make_shared<AppServicePipe>(factory_);
                end->pipe->AssociateConnection(details->AppServiceConnection());
            });
            // The subscription below holds a raw pointer, because a shared one would make the end
            // own itself through its protocol. `ends_` keeps the end alive until the fixture goes.
            end->protocol = std::make_shared<Brindlewave::Ipc::AsyncIpcPipe>(
                end->pipe, Brindlewave::Ipc::AsyncIpcMessageCoder{},
                std::make_shared<Brindlewave::Tasks::PendingTasksStore>());
            (void)end->protocol->ConnectionStateChanged().Add([raw = end.get()](bool state) { raw->states.Push(state); });
            // Listed for the teardown before a test can see it, so an end that a test holds is
            // sure to be closed.
            ends_.Push(end);
            arrived_.Push(end);
        });
    }

    // The directory and family name are those `window_` was made with, which is how the two sides
    // find each other. The stub is the one program this companion may end.
    [[nodiscard]] CompanionSettings Settings() const {
        return {runtime_, binaryDirectory_, std::string(plat::appmodel::PackageFamilyName()), LINKDECK_COMPANION_STUB_HOST};
    }
    // The settings are copied into the thread's function. The future comes from std::async, so its
    // destructor waits for Run to return: a test has to bring the companion to its end before it
    // leaves.
    [[nodiscard]] std::future<int> Start(std::vector<std::string> arguments = {}) const {
        return std::async(std::launch::async,
                          [arguments = std::move(arguments), settings = Settings()] { return Companion::Run(arguments, settings); });
    }
    static int Finished(std::future<int>& running) {
        if (running.wait_for(kDeadline) != std::future_status::ready) {
            throw plat::TimeoutException("the companion did not end");
        }
        // Rethrows what Run threw, and can be called once for each future.
        return running.get();
    }

    // Declared first and so destroyed last, which lets it record what the other members log while
    // they go.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    const fs::path binaryDirectory_ = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path runtime_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("window-io");
    std::shared_ptr<plat::appmodel::UnixAppServiceTransport> window_;
    UiLoop ui_;
    std::shared_ptr<ConnectionFactory> factory_ = std::make_shared<ConnectionFactory>();
    WaitQueue<std::shared_ptr<WindowEnd>> arrived_;
    WaitQueue<std::shared_ptr<WindowEnd>> ends_;  // every end, for the teardown
};

TEST_F(CompanionTest, AnswersTheWindowOnBothServicesAndEndsWhenAConnectionCloses) {
    Provide(AppServiceLinks::kPipeService);
    Provide(AppServiceLinks::kLifeCycleService);
    auto running = Start();
    // The order is fixed: OpenAsync finishes with the pipe service before it tries the life-cycle
    // one.
    const auto desktop = arrived_.Next();
    const auto lifecycle = arrived_.Next();
    EXPECT_EQ(desktop->service, AppServiceLinks::kPipeService);
    EXPECT_EQ(lifecycle->service, AppServiceLinks::kLifeCycleService);
    EXPECT_EQ(desktop->caller, plat::appmodel::PackageFamilyName()) << "the companion is one of the app's programs";

    SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
    // Also a process of this user, so only its executable sets it apart from the host.
    SpawnedProcess sleeper({"sleep", "600"});
    const auto kill = [](pid_t pid) {
        return Message({{"class", "IpcUtils"}, {"function", "KillProcess"}, {"param1", static_cast<std::int32_t>(pid)}});
    };
    EXPECT_EQ(lifecycle->Send(kill(sleeper.Pid())), Set("Result", false));
    EXPECT_TRUE(sleeper.Running());
    EXPECT_EQ(lifecycle->Send(kill(host.Pid())), Set("Result", true));
    // Wait reports death by a signal as the negative signal number, here -9.
    EXPECT_EQ(host.Wait(), -SIGKILL);
    // A string is not an accepted kind of id. The request is still recognised, so the answer
    // carries "Result" and is not empty.
    EXPECT_EQ(lifecycle->Send(Message({{"class", "IpcUtils"}, {"function", "KillProcess"}, {"param1", "abc"}})),
              Set("Result", false));
    // The class alone decides here; the function and its argument are not looked at.
    EXPECT_EQ(desktop->Send(Message({{"class", "HandsfreeUi"}, {"function", "Mute"}, {"arg", true}})),
              Set("result", true));
    // An unknown class is answered too, with an empty set, so the sender is not left waiting.
    EXPECT_EQ(desktop->Send(Message({{"class", "TrayIcon"}, {"command", "init"}})), plat::ValueSet{});

    // Losing one of the two connections is enough: it ends the loop, and the teardown then
    // releases the other, which the window sees as a state of false.
    lifecycle->Close();
    EXPECT_EQ(Finished(running), Companion::kExitOk);
    EXPECT_EQ(desktop->states.Next(), false) << "the companion let go of its other connection";
}

// With no pipe service provided, the first open fails and OpenAsync falls back to the background
// service. The "startup" argument serves just as no argument does.
TEST_F(CompanionTest, WithoutTheWindowItServesTheBackgroundHostsService) {
    Provide(AppServiceLinks::kBackgroundService);
    auto running = Start({"startup"});
    const auto background = arrived_.Next();
    EXPECT_EQ(background->service, AppServiceLinks::kBackgroundService);
    EXPECT_EQ(background->Send(Message({{"class", "HandsfreeUi"}})), Set("result", true));
    background->Close();
    EXPECT_EQ(Finished(running), Companion::kExitOk);
}

// Nothing is provided, so the pipe and the background service both fail to open, and Open sets the
// exit code and ends the loop.
TEST_F(CompanionTest, WithoutAnyServiceItFails) {
    auto running = Start();
    EXPECT_EQ(Finished(running), Companion::kExitFailed);
}

TEST_F(CompanionTest, OneRunsPerUserAndQuitEndsIt) {
    Provide(AppServiceLinks::kPipeService);
    auto first = Start();
    // An arrival proves that the first companion holds the control socket, since it claims that
    // before opening services. Without this wait the second could win the race.
    const auto desktop = arrived_.Next();

    auto second = Start();
    EXPECT_EQ(Finished(second), Companion::kExitAlreadyRunning);
    // A wait of zero only polls: a timeout means that Run has not returned.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the first one serves on";

    auto quit = Start({"quit"});
    EXPECT_EQ(Finished(quit), Companion::kExitOk);
    // Claiming works only if the socket is free by now. The claim is a temporary that goes with
    // this statement, so the last quit below finds nobody listening.
    EXPECT_NE(InstanceControl::Claim(io_, runtime_), nullptr)
        << "quit returns only once the running one has given up its place";
    EXPECT_EQ(Finished(first), Companion::kExitOk);
    EXPECT_EQ(desktop->states.Next(), false);

    auto again = Start({"quit"});
    EXPECT_EQ(Finished(again), Companion::kExitOk) << "nothing to end";
}

// Shows that a text which merely begins with the command neither ends the companion nor disturbs
// its service connection.
TEST_F(CompanionTest, AnythingButQuitOnTheControlSocketIsIgnored) {
    Provide(AppServiceLinks::kPipeService);
    auto running = Start();
    const auto desktop = arrived_.Next();
    const auto stream = Await(plat::net::ConnectUnix(io_, InstanceControl::SocketPath(runtime_)));
    const std::string text = "quit now";
    Await(stream->WriteAllAsync(plat::net::Bytes(text.begin(), text.end())));
    // These 8 bytes are below the limit of 64, so the companion reads on until our side ends.
    stream->ShutdownWrite();
    // An empty read means that the other side has closed the connection.
    EXPECT_TRUE(Await(stream->ReadSomeAsync(16)).empty()) << "closed unheard";
    EXPECT_EQ(desktop->Send(Message({{"class", "HandsfreeUi"}})), Set("result", true)) << "still serving";
    EXPECT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    desktop->Close();
    EXPECT_EQ(Finished(running), Companion::kExitOk);
}

TEST_F(CompanionTest, AnUnknownArgumentIsAUsageError) {
    // The first case fails by its word, the second by its count. Both return before a socket is
    // claimed, so no service has to be provided.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"preinstall"}, {"startup", "quit"}}) {
        auto running = Start(arguments);
        EXPECT_EQ(Finished(running), Companion::kExitUsage) << arguments[0];
    }
}

// Runs the built program as a process of its own, which also covers what main reads from the
// environment: the runtime directory and the path of the host.
TEST_F(CompanionTest, TheProgramServesUntilAskedToQuit) {
    Provide(AppServiceLinks::kPipeService);
    Provide(AppServiceLinks::kLifeCycleService);
    SpawnedProcess companion({LINKDECK_COMPANION}, {"XDG_RUNTIME_DIR=" + runtime_.string(),
                                                    std::string(Companion::kBackgroundHostVariable) + "=" +
                                                        LINKDECK_COMPANION_STUB_HOST});
    (void)arrived_.Next();
    // The arrival dropped above is the pipe service's, so this one is the life-cycle service's.
    const auto lifecycle = arrived_.Next();
    SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
    EXPECT_EQ(lifecycle->Send(Message({{"class", "IpcUtils"},
                                       {"function", "KillProcess"},
                                       {"param1", static_cast<std::int32_t>(host.Pid())}})),
              Set("Result", true));
    EXPECT_EQ(host.Wait(), -SIGKILL);

    // The asking side runs in this process and the companion in another, with only the runtime
    // directory in common. Both have the same user id, which Handle insists on.
    auto quit = Start({"quit"});
    EXPECT_EQ(Finished(quit), Companion::kExitOk);
    // A process that ends by itself gives its exit code here, so this also shows that the quit was
    // orderly and not a kill.
    EXPECT_EQ(companion.Wait(), Companion::kExitOk);
}

}  // namespace
}  // namespace LinkdeckCompanion
