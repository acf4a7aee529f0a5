// The window's side of the background worker against the real background task host: this
// test process plays the window (it is built into the app's binary directory, so the host's
// checks count it as one of the app's programs), and the host, the worker and the companion
// the worker launches are the real programs beside it.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppService/AppServiceTestSupport.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Tasks/PendingTasksStore.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckCompanion/AppServiceLinks.h"
#include "LinkdeckSession/Win32IpcUtils/Win32IpcUtilsClient.h"
#include "plat/appmodel/AppServiceTaskInstance.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "Common/Ipc/UnixSocketConnector.h"
#include "CommonUniversal/Background/TaskController.h"
#include "LinkdeckHosting/ProcessBackings.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "LinkdeckSession/JavascriptEngine/ScriptCache.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckUniversalClient/Background/BackgroundTaskController.h"
#include "SessionTestSupport.h"
#include "TempFolder.h"
#include "Common/Cipher/PassthroughCipher.h"
#include "plat/PosixFile.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/net/IoService.h"
#include "plat/security/DataProtection.h"
#include "plat/security/KeyFileDataProtection.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using LinkdeckSession::Testing::Await;

constexpr auto kDeadline = 60s;

// Sets environment variables for the test's lifetime; the processes it starts inherit them.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::map<std::string, std::string> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            previous_[name] = before == nullptr ? std::nullopt : std::optional<std::string>(before);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : previous_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> previous_;
};

// Waits for a condition on files another process writes: the condition is checked again after
// every change inside the watched folders, until it holds or the deadline passes.
class FolderWatch {
public:
    explicit FolderWatch(const std::vector<fs::path>& folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& folder : folders) {
            fs::create_directories(folder);
            ::inotify_add_watch(fd_.Get(), folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE);
        }
    }

    [[nodiscard]] bool Until(const std::function<bool()>& condition) const {
        const auto end = Clock::now() + kDeadline;
        while (!condition()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms) {
                return false;
            }
            pollfd changed{fd_.Get(), POLLIN, 0};
            if (::poll(&changed, 1, static_cast<int>(left.count())) == 1) {
                char events[4096];
                while (::read(fd_.Get(), events, sizeof events) > 0) {
                }
            }
        }
        return true;
    }

private:
    plat::UniqueFd fd_;
};

// A process held by a pidfd, so its id can never name another one.
class WatchedProcess {
public:
    explicit WatchedProcess(pid_t pid) : pid_(pid), fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    [[nodiscard]] pid_t Pid() const { return pid_; }
    // True when it has exited (or was gone already) within the deadline.
    [[nodiscard]] bool Exits() const {
        if (!fd_.Valid()) {
            return true;
        }
        pollfd exited{fd_.Get(), POLLIN, 0};
        return ::poll(&exited, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) == 1;
    }

private:
    pid_t pid_;
    plat::UniqueFd fd_;
};

// The app's processes that run with `runtimeDirectory` as theirs (this test's, not another
// test's), this one left out.
std::vector<pid_t> AppProcesses(const fs::path& binaryDirectory, const fs::path& runtimeDirectory) {
    const std::string marker = "XDG_RUNTIME_DIR=" + runtimeDirectory.string();
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) {
            continue;
        }
        std::error_code error;
        const auto exe = fs::read_symlink(entry.path() / "exe", error);
        if (error || exe.parent_path() != binaryDirectory) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == marker) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

// Whether a child of `parent` runs the companion.
bool CompanionOf(pid_t parent) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0) {
                std::error_code error;
                if (std::stoi(line.substr(5)) == parent &&
                    fs::read_symlink(entry.path() / "exe", error).filename() == "linkdeck-companion") {
                    return true;
                }
                break;
            }
        }
    }
    return false;
}

// Takes its start-up arguments (which tells the session it has loaded), then records in the
// local storage that it started, and the title of each push notification.
constexpr const char* kBackgroundScript = R"(
InitArgsProvider.loadArgs();
LocalStorage.setItem('started', 'yes');
PushNotifListener.addEventListener('pushnotifreceived', e => {
    LocalStorage.setItem('push', e.detail[0].title);
});
)";

// The window's end of one connection the companion opened.
struct WindowEnd {
    std::string service;
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral;
    std::shared_ptr<Brindlewave::AppService::AppServicePipe> pipe;
    std::shared_ptr<Brindlewave::Ipc::AsyncIpcPipe> protocol;

    void Close() const {
        protocol->Dispose();
        pipe->ReleaseConnection();
        deferral->Complete();
    }
};

class TwoProcessTest : public ::testing::Test {
protected:
    TwoProcessTest() {
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    }
    ~TwoProcessTest() override {
        if (HasFailure()) {
            PrintWorkerLogs();
        }
        CloseWindowEnds();
        // Nothing of the app may outlive the test, whatever it found.
        for (const pid_t pid : AppProcesses(BinaryDirectory(), Runtime())) {
            ::kill(pid, SIGKILL);
        }
    }

    // What the worker logged, to tell why.
    static void PrintWorkerLogs() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(plat::appmodel::AppDataPaths::LocalCacheFolder(), error)) {
            const auto name = entry.path().filename().string();
            if (name.rfind("background.", 0) == 0 && entry.path().extension() != ".lock") {
                std::ifstream log(entry.path());
                std::cerr << "--- " << name << "\n" << log.rdbuf() << "\n";
            }
        }
    }

    [[nodiscard]] fs::path Runtime() const { return temp_.Path() / "run"; }
    [[nodiscard]] static fs::path BinaryDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

    // The script's records, read as the worker's session wrote them.
    [[nodiscard]] static std::optional<std::string> Recorded(const std::string& key) {
        const auto file = plat::appmodel::AppDataPaths::LocalFolder() / LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson::kFileName;
        const std::vector<std::shared_ptr<Brindlewave::Cipher::ICipher>> ciphers = {
            std::make_shared<LinkdeckSession::Cipher::EncryptingCipher>(),
            std::make_shared<Brindlewave::Cipher::PassthroughCipher>()};
        for (const auto& cipher : ciphers) {
            auto storage = std::make_shared<LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson>(file);
            storage->SetCipher(cipher);
            Await(storage->Init());
            if (storage->HasKey(key)) {
                return storage->GetItem(key);
            }
        }
        return std::nullopt;
    }

    // The window's end of the background-task pipe, as the window process composes it.
    [[nodiscard]] std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> PipeClient() {
        using namespace LinkdeckSession::Ipc::Impl;
        const auto settings = backings_.PipeSettings();
        auto validator = std::make_shared<BgTaskNamedPipeClientValidator>(
            std::make_shared<FamilyNameValidator>(settings.appBinaryDirectory), settings.backgroundHostPath);
        auto factory = std::make_shared<LinkdeckSession::Testing::ContainerFactory>();
        factory->container.Register(
            plat::ioc::Component<LinkdeckSession::Cipher::EncryptingCipher>().For<Brindlewave::Cipher::ICipher>(),
            plat::ioc::Component<JsonIpcSerialization>().For<Brindlewave::Ipc::IIpcSerialization>(),
            plat::ioc::Component<NamedPipeClientAllocator>()
                .For<Brindlewave::Ipc::IIpcStreamConnector>()
                .LifestyleTransient()
                .UsingFactory([io = io_, socket = settings.socketPath, validator](plat::ioc::Resolver&) {
                    auto connector = std::make_shared<NamePipeClientFix::NamedPipeConnector>(
                        std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(io, socket));
                    return std::make_shared<NamedPipeClientAllocator>(connector, validator);
                }));
        factories_.push_back(factory);
        return std::make_shared<LinkdeckSession::Ipc::Logic::StreamIpcClient>(factory);
    }

    // What the window stores before it starts the worker (the network copy of the script is
    // unreachable: nothing listens on the discard port, so the cached one runs), and its
    // controller of the worker.
    void PrepareWindow() {
        LinkdeckSession::LocalSettings::BuildConfigurationSettings build;
        build.SetFlavor(LinkdeckSession::Configuration::BuildConfig::Flavor::Zelvan);
        build.SetBluetoothSupport(true);
        build.SetUrl("https://127.0.0.1:9/");
        build.SetBackgroundApproved(true);
        ASSERT_TRUE(Await(LinkdeckSession::JavascriptEngine::ScriptCache().Set(kBackgroundScript)));
        auto tasks =
            std::make_shared<Brindlewave::Background::TaskController>(backings_.BackgroundTasks(), plat::DefaultClock());
        Await(tasks->InitAsync());
        controller_ = LinkdeckUniversalClient::Background::BackgroundTaskController::Make(
            PipeClient(), tasks, state_, std::make_shared<LinkdeckPwa::WebObjects::Config::SettingsUpdater>(),
            LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance());
    }

    // Starts the worker; the host once its flag and process id are in the shared settings.
    [[nodiscard]] std::optional<WatchedProcess> StartWorker() {
        Await(controller_->Start());
        if (!changes_.Until([&] { return state_->ActiveCloseTaskWorker() && state_->BackgroundTaskPid() > 0; })) {
            ADD_FAILURE() << "the worker's flag and process id in the shared settings";
            return std::nullopt;
        }
        std::optional<WatchedProcess> host(std::in_place, state_->BackgroundTaskPid());
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(host->Pid()) + "/exe"), backings_.BackgroundHostPath());
        EXPECT_TRUE(changes_.Until([] { return Recorded("started") == "yes"; })) << "the script ran";
        return host;
    }

    // Offers one of the window's app services, as the window does while it runs.
    void OfferWindowService(std::string_view service) {
        if (!window_) {
            window_ = plat::appmodel::UnixAppServiceTransport::Create(
                {Runtime(), std::string(plat::appmodel::PackageFamilyName()), BinaryDirectory(), io_});
        }
        window_->Provide(std::string(service), [this, name = std::string(service)](auto instance) {
            const auto details =
                std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(instance->TriggerDetails());
            auto end = std::make_shared<WindowEnd>();
            end->service = name;
            end->deferral = instance->GetDeferral();
            ui_.Run([&] {
                end->pipe = std::make_shared<Brindlewave::AppService::AppServicePipe>(connections_);
                end->pipe->AssociateConnection(details->AppServiceConnection());
            });
            end->protocol = std::make_shared<Brindlewave::Ipc::AsyncIpcPipe>(
                end->pipe, Brindlewave::Ipc::AsyncIpcMessageCoder{},
                std::make_shared<Brindlewave::Tasks::PendingTasksStore>());
            ends_.Push(end);
            arrived_.Push(end);
        });
    }

    // Closes the window's side of every connection, and its services.
    void CloseWindowEnds() {
        if (!window_ || windowClosed_) {
            return;
        }
        windowClosed_ = true;
        for (const auto& end : ends_.Snapshot()) {
            end->Close();
        }
        window_->Close();
    }

    void ExpectNoAppProcessLeft() const {
        for (const pid_t pid : AppProcesses(BinaryDirectory(), Runtime())) {
            EXPECT_TRUE(WatchedProcess(pid).Exits()) << "app process " << pid << " was left running";
        }
    }

    plat::appmodel::testing::TempFolder temp_;
    ScopedEnvironment environment_{{{"XDG_DATA_HOME", (temp_.Path() / "data").string()},
                                    {"XDG_CONFIG_HOME", (temp_.Path() / "config").string()},
                                    {"XDG_RUNTIME_DIR", Runtime().string()}}};
    // Read at first use, so it follows the data root set above, as the host's does.
    plat::security::ScopedDefaultDataProtection protection_{plat::security::KeyFileDataProtection::ForCurrentUser()};
    LinkdeckHosting::ProcessBackings backings_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("window-io");
    std::vector<std::shared_ptr<LinkdeckSession::Testing::ContainerFactory>> factories_;
    std::shared_ptr<BackgroundWork::Settings::BackgroundStateSettings> state_ =
        std::make_shared<BackgroundWork::Settings::BackgroundStateSettings>();
    std::shared_ptr<LinkdeckUniversalClient::Background::BackgroundTaskController> controller_;
    Brindlewave::AppService::Testing::UiLoop ui_;
    std::shared_ptr<Brindlewave::AppService::Testing::ConnectionFactory> connections_ =
        std::make_shared<Brindlewave::AppService::Testing::ConnectionFactory>();
    std::shared_ptr<plat::appmodel::UnixAppServiceTransport> window_;
    bool windowClosed_ = false;
    Brindlewave::AppService::Testing::WaitQueue<std::shared_ptr<WindowEnd>> arrived_;
    Brindlewave::AppService::Testing::WaitQueue<std::shared_ptr<WindowEnd>> ends_;
    const FolderWatch changes_{{backings_.DataRoot() / "Settings", plat::appmodel::AppDataPaths::LocalFolder()}};
};

TEST_F(TwoProcessTest, TheWindowsControllerRunsTheWorkerInTheRealHostAndStopsIt) {
    PrepareWindow();
    const auto host = StartWorker();
    ASSERT_TRUE(host);

    plat::ValueSet push;
    push.Insert("__type", std::int32_t{0});
    push.Insert("notification", std::string(R"({"type": "SMS", "title": "Ann", "timestamp": 1700000000000})"));
    Await(controller_->Send(push));
    EXPECT_TRUE(changes_.Until([] { return Recorded("push") == "Ann"; })) << "the script got the notification";

    Await(controller_->Stop());
    EXPECT_FALSE(state_->ActiveCloseTaskWorker()) << "Stop returns after the worker tore down";
    // The companion the worker launched keeps its connection to the host's app service, and
    // so the host; the window ends it as it does on quitting, and the host then ends too.
    EXPECT_TRUE(CompanionOf(host->Pid())) << "the worker launched the companion";
    plat::appmodel::LinuxFullTrustProcessLauncher launcher(BinaryDirectory());
    Await(launcher.LaunchFullTrustProcessForCurrentAppAsync("quit"));
    EXPECT_TRUE(host->Exits()) << "the host ends once nothing of it runs";
    ExpectNoAppProcessLeft();
}

// With the window's services offered, the companion the worker launches is the window's: asked
// over the life-cycle service (as the window's KillBackgroundTaskProcess asks), it ends the
// host, the one program the window's backings named to it.
TEST_F(TwoProcessTest, TheCompanionEndsTheHostWhenTheWindowAsks) {
    using LinkdeckCompanion::AppServiceLinks;
    OfferWindowService(AppServiceLinks::kPipeService);
    OfferWindowService(AppServiceLinks::kLifeCycleService);
    PrepareWindow();
    const auto host = StartWorker();
    ASSERT_TRUE(host);
    std::shared_ptr<WindowEnd> lifecycle;
    for (int i = 0; i < 2; ++i) {
        auto end = arrived_.Next();
        if (end->service == AppServiceLinks::kLifeCycleService) {
            lifecycle = end;
        }
    }
    ASSERT_NE(lifecycle, nullptr);

    LinkdeckSession::Win32IpcUtils::Win32IpcUtilsClient ipcUtils(lifecycle->protocol);
    Await(ipcUtils.KillProcess(Await(controller_->GetProcessId())));
    EXPECT_TRUE(host->Exits()) << "the companion ended the host";
    Await(controller_->Stop());  // the host's end ended the worker's task

    CloseWindowEnds();  // the companion ends with its first connection
    ExpectNoAppProcessLeft();
}

}  // namespace
