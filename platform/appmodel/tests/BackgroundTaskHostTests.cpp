#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "AppServiceTestSupport.h"
#include "TempFolder.h"
#include "plat/Exception.h"
#include "plat/PosixFile.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"
#include "plat/appmodel/BackgroundTaskHostServer.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/net/UnixSockets.h"

namespace plat::appmodel {
namespace {

using namespace std::chrono_literals;
using testing::Await;
using testing::kDeadline;
using testing::TempFolder;
namespace fs = std::filesystem;
namespace hf = hostframes;

// ---- Frames ----

std::string Body(const hf::Frame& frame) {
    const auto bytes = hf::Encode(frame);
    return std::string(bytes.begin() + 4, bytes.end());
}

TEST(BackgroundTaskHostFrames, EveryKindSurvivesTheWireWithItsTaggedArguments) {
    ValueSet arguments;
    arguments.Insert("count", std::uint32_t{7});
    arguments.Insert("text", "grüße");
    const auto instance = Guid::NewGuid();
    const auto task = Guid::NewGuid();
    const std::vector<hf::Frame> frames{
        hf::Activate{instance, task, "StartupWorker", "BackgroundWork.Tasks.BackgroundTask",
                     arguments},
        hf::Activate{instance, task, "Net", "E", std::nullopt},
        hf::Cancel{std::nullopt, task, BackgroundTaskCancellationReason::Abort},
        hf::Cancel{instance, std::nullopt, BackgroundTaskCancellationReason::Terminating},
        hf::Canceled{task, {instance, task}},
        hf::Ended{instance},
    };
    hf::Reader reader;
    for (const auto& frame : frames) {
        const auto bytes = hf::Encode(frame);
        // Byte by byte: frames may arrive in any pieces.
        for (const auto byte : bytes) {
            reader.Append(&byte, 1);
        }
        const auto read = reader.Next();
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(hf::ToJsonText(*read), hf::ToJsonText(frame));
    }
    const auto activate = std::get<hf::Activate>(hf::Parse(Body(frames[0])));
    EXPECT_EQ(activate.applicationArguments->At("count").Kind(), ValueKind::UInt32);
    EXPECT_FALSE(reader.Next().has_value());
}

TEST(BackgroundTaskHostFrames, RefusesWhatIsNoFrame) {
    const auto guid = Guid::NewGuid().ToString();
    const std::vector<std::string> refused{
        "not json",
        "[1]",
        R"({"kind":"launch"})",
        R"({"instance":")" + guid + R"("})",
        R"({"kind":"ended","instance":"nope"})",
        R"({"kind":"ended"})",
        R"({"kind":"activate","instance":")" + guid + R"(","task":")" + guid +
            R"(","name":"n","entryPoint":"","trigger":null})",
        R"({"kind":"activate","instance":")" + guid + R"(","task":")" + guid +
            R"(","name":"n","entryPoint":"E","trigger":{"kind":"system"}})",
        R"({"kind":"cancel","instance":null,"task":null,"reason":0})",
        R"({"kind":"cancel","instance":")" + guid + R"(","task":")" + guid + R"(","reason":0})",
        R"({"kind":"cancel","instance":null,"task":")" + guid + R"(","reason":-1})",
        R"({"kind":"canceled","task":null,"instances":"x"})",
    };
    for (const auto& body : refused) {
        EXPECT_THROW((void)hf::Parse(body), FormatException) << body;
    }
    // An oversized frame is refused from its length, before its body arrives.
    hf::Reader reader;
    const std::uint8_t huge[4] = {0x7f, 0xff, 0xff, 0xff};
    reader.Append(huge, 4);
    EXPECT_THROW((void)reader.Next(), FormatException);
    hf::Activate big{Guid::NewGuid(), Guid::NewGuid(), "n", "E", ValueSet{}};
    big.applicationArguments->Insert("blob", std::string(hf::kMaxHostFrameBytes, 'x'));
    EXPECT_THROW((void)hf::Encode(big), FormatException);
}

// ---- The host's server, in this process ----

// A raw connection to a socket, for the frames a misbehaving peer sends.
class RawPeer {
public:
    explicit RawPeer(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw IOException("connect failed");
        }
        timeval limit{static_cast<time_t>(kDeadline.count()), 0};
        ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    void Send(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The next frame, or none at the end of the stream.
    std::optional<hf::Frame> Next() {
        while (true) {
            if (auto frame = reader_.Next()) {
                return frame;
            }
            std::uint8_t buffer[4096];
            const auto got = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
            if (got < 0) {
                throw TimeoutException("nothing arrived in time");
            }
            if (got == 0) {
                return std::nullopt;
            }
            reader_.Append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    UniqueFd fd_;
    hf::Reader reader_;
};

class HostServerTest : public ::testing::Test {
protected:
    std::shared_ptr<BackgroundTaskHostServer> StartServer() {
        return BackgroundTaskHostServer::Start(
            {folder_.Path(), io_, platform_,
             [this](const std::string& entry, std::shared_ptr<IBackgroundTaskInstance> instance) {
                 std::lock_guard lock(mutex_);
                 entries_.push_back(entry);
                 if (entry == "Keep") {
                     kept_.push_back(instance->GetDeferral());
                     (void)instance->Canceled().Add(
                         [deferral = kept_.back()](const IBackgroundTaskInstance&,
                                                   BackgroundTaskCancellationReason) {
                             deferral->Complete();
                         });
                     (void)keeping_.TrySetResult();
                 }
             }});
    }
    fs::path Socket() const { return BackgroundTaskHostClient::SocketPath(folder_.Path()); }

    TempFolder folder_;
    std::shared_ptr<net::IoService> io_ = net::IoService::Start("host-io");
    std::shared_ptr<BackgroundTaskPlatform> platform_ = BackgroundTaskPlatform::CreateInMemory();
    std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::shared_ptr<BackgroundTaskDeferral>> kept_;
    TaskCompletionSource<void> keeping_;
};

TEST_F(HostServerTest, RunsByEntryPointReportsEndsAndAnswersCancels) {
    auto server = StartServer();
    EXPECT_THROW((void)StartServer(), PlatformException) << "one host per user";
    RawPeer peer(Socket());
    RawPeer other(Socket());
    const auto task = Guid::NewGuid();
    const auto instance = Guid::NewGuid();
    peer.Send(hf::Encode(hf::Activate{instance, task, "Worker", "Keep", std::nullopt}));
    Await(keeping_.GetTask());
    // The host's answer names what it canceled, before the end, which reaches every connection.
    other.Send(hf::Encode(hf::Cancel{std::nullopt, task, BackgroundTaskCancellationReason::Abort}));
    const auto answer = std::get<hf::Canceled>(*other.Next());
    ASSERT_EQ(answer.instances.size(), 1u);
    const auto listed = answer.instances.front();
    EXPECT_EQ(listed, instance);
    EXPECT_EQ(std::get<hf::Ended>(*peer.Next()).instance, instance);
    EXPECT_EQ(std::get<hf::Ended>(*other.Next()).instance, instance);
    Await(server->AllEnded());
}

TEST_F(HostServerTest, AnUnusedHostClosesAndAUsedOneDoesNot) {
    auto unused = StartServer();
    EXPECT_TRUE(unused->CloseIfUnused());
    EXPECT_THROW(RawPeer{Socket()}, IOException) << "it no longer listens";
    unused.reset();

    auto used = StartServer();
    RawPeer peer(Socket());
    const auto instance = Guid::NewGuid();
    peer.Send(hf::Encode(hf::Activate{instance, Guid::NewGuid(), "Worker", "Quick", std::nullopt}));
    EXPECT_EQ(std::get<hf::Ended>(*peer.Next()).instance, instance);
    EXPECT_FALSE(used->CloseIfUnused());
}

TEST_F(HostServerTest, AMalformedOrOversizedFrameClosesOnlyItsConnection) {
    auto server = StartServer();
    RawPeer good(Socket());
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{0, 0, 0, 3, 'a', 'b', 'c'},
          std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff}}) {
        RawPeer peer(Socket());
        peer.Send(bad);
        EXPECT_FALSE(peer.Next().has_value()) << "the host closed that connection";
    }
    const auto instance = Guid::NewGuid();
    good.Send(hf::Encode(hf::Activate{instance, Guid::NewGuid(), "Worker", "Quick", std::nullopt}));
    EXPECT_EQ(std::get<hf::Ended>(*good.Next()).instance, instance);
    Await(server->AllEnded());
    std::lock_guard lock(mutex_);
    EXPECT_EQ(entries_, std::vector<std::string>{"Quick"});
}

// ---- App processes and a real host process ----

// One app process's platform, with its link to the host.
struct AppSide {
    AppSide(const fs::path& runtime, const fs::path& data_root)
        : platform(BackgroundTaskPlatform::OpenFile(data_root)),
          link(BackgroundTaskHostClient::Create({runtime, LINKDECK_STUB_TASK_HOST})) {
        platform->SetOutOfProcessHost(link);
    }
    std::shared_ptr<BackgroundTaskPlatform> platform;
    std::shared_ptr<BackgroundTaskHostClient> link;
};

std::shared_ptr<BackgroundTaskRegistration> Register(BackgroundTaskPlatform& platform,
                                                     const std::string& name,
                                                     const std::string& entry,
                                                     std::shared_ptr<ApplicationTrigger> trigger) {
    BackgroundTaskBuilder builder(platform.shared_from_this());
    builder.Name(name);
    builder.TaskEntryPoint(entry);
    builder.SetTrigger(std::move(trigger));
    return builder.Register();
}

std::shared_ptr<BackgroundTaskRegistration> Find(BackgroundTaskPlatform& platform,
                                                 const std::string& name) {
    for (auto& registration : platform.AllTasks()) {
        if (registration->Name() == name) return registration;
    }
    return nullptr;
}

// The next Completed of `registration`.
Task<BackgroundTaskCompletedEventArgs> NextCompleted(BackgroundTaskRegistration& registration) {
    TaskCompletionSource<BackgroundTaskCompletedEventArgs> completed;
    (void)registration.Completed().Add(
        [completed](const BackgroundTaskRegistration&, const BackgroundTaskCompletedEventArgs& args) {
            (void)completed.TrySetResult(args);
        });
    return completed.GetTask();
}

bool Contains(const std::vector<std::string>& record, const std::string& part) {
    return std::any_of(record.begin(), record.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

class HostProcessTest : public ::testing::Test {
protected:
    TempFolder folder_;
    fs::path data_ = folder_.Path() / "data";
};

TEST_F(HostProcessTest, StartsOneHostOnDemandAndCancelsFromAnyProcess) {
    AppSide window(folder_.Path(), data_);
    AppSide other(folder_.Path(), data_);
    auto trigger = std::make_shared<ApplicationTrigger>();
    auto registration = Register(*window.platform, "Worker", "Stub.UntilCanceled", trigger);
    ASSERT_NE(registration, nullptr);
    ValueSet arguments;
    arguments.Insert("reason", std::int32_t{4});
    EXPECT_EQ(Await(trigger->RequestAsync(arguments)), ApplicationTriggerResult::Allowed);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::CurrentlyRunning)
        << "its instance runs in the host";

    // A second process's task of its own goes to the same host.
    auto other_trigger = std::make_shared<ApplicationTrigger>();
    auto other_task = Register(*other.platform, "Other", "Stub.UntilCanceled", other_trigger);
    EXPECT_EQ(Await(other_trigger->RequestAsync()), ApplicationTriggerResult::Allowed);
    // The host has handled the window's activation before the other process cancels it.
    Await(window.link->SyncWithHost());

    // The other process unregisters the window's task: the host cancels it, and the end is
    // heard in both processes.
    auto seen_by_window = NextCompleted(*registration);
    auto in_other = Find(*other.platform, "Worker");
    ASSERT_NE(in_other, nullptr);
    auto seen_by_other = NextCompleted(*in_other);
    in_other->Unregister(true);
    EXPECT_EQ(Await(seen_by_other).Failure, nullptr);
    EXPECT_EQ(Await(seen_by_window).Failure, nullptr);
    ASSERT_TRUE(window.link->HostPid().has_value());
    EXPECT_EQ(window.link->HostPid(), other.link->HostPid()) << "one host per user";

    const auto record = window.link->FrameRecord();
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[0], "connected " + std::to_string(*window.link->HostPid()));
    const auto& activate = record[1];
    EXPECT_EQ(activate.rfind(R"(sent {"kind":"activate")", 0), 0u) << activate;
    EXPECT_NE(activate.find(R"("name":"Worker","entryPoint":"Stub.UntilCanceled")"),
              std::string::npos);
    EXPECT_NE(activate.find(R"("reason":{"type":"int32")"), std::string::npos) << activate;
    EXPECT_TRUE(Contains(other.link->FrameRecord(), R"("kind":"canceled")"));

    auto last = NextCompleted(*other_task);
    other_task->Unregister(true);
    Await(last);
}

TEST_F(HostProcessTest, AHostThatDiesEndsItsInstances) {
    AppSide window(folder_.Path(), data_);
    auto trigger = std::make_shared<ApplicationTrigger>();
    auto registration = Register(*window.platform, "Doomed", "Stub.Exit", trigger);
    auto completed = NextCompleted(*registration);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::Allowed);
    const auto args = Await(completed);
    EXPECT_THROW(args.CheckResult(), InvalidOperationException);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::Allowed)
        << "nothing runs any more; a new host starts";
}

TEST_F(HostProcessTest, AHostWhoseTaskIgnoresCancellationIsKilledAfterTheGrace) {
    AppSide window(folder_.Path(), data_);
    auto trigger = std::make_shared<ApplicationTrigger>();
    auto registration = Register(*window.platform, "Stubborn", "Stub.IgnoreCancel", trigger);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::Allowed);
    auto completed = NextCompleted(*registration);
    const auto canceled_at = std::chrono::steady_clock::now();
    registration->Unregister(true);
    const auto args = Await(completed);
    EXPECT_GE(std::chrono::steady_clock::now() - canceled_at, 5s);
    EXPECT_NE(args.Failure, nullptr);
    EXPECT_TRUE(Contains(window.link->FrameRecord(), "killed "));
}

TEST_F(HostProcessTest, AHostThatCannotStartEndsTheActivation) {
    auto platform = BackgroundTaskPlatform::OpenFile(data_);
    auto link = BackgroundTaskHostClient::Create({folder_.Path(), "/nonexistent/bgtaskhost"});
    platform->SetOutOfProcessHost(link);
    auto trigger = std::make_shared<ApplicationTrigger>();
    auto registration = Register(*platform, "Nowhere", "Stub.Quick", trigger);
    auto completed = NextCompleted(*registration);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::Allowed);
    EXPECT_NE(Await(completed).Failure, nullptr);
    EXPECT_THROW((void)BackgroundTaskHostClient::Create({"relative", "/bin/true"}),
                 ArgumentException);
}

}  // namespace
}  // namespace plat::appmodel
