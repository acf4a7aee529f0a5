// The app-service stack between two processes: this test serves in-process, and the
// appservice_demo program, one of the app's own binaries, is the client (or a provider that
// gets killed).

#include <gtest/gtest.h>

#ifdef LINKDECK_APPSERVICE_DEMO

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "AppServiceTestSupport.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

// POSIX leaves this declaration to the program. Child copies the environment from it.
extern char** environ;

namespace Brindlewave::AppService {
namespace {

using namespace Testing;
namespace fs = std::filesystem;
using plat::appmodel::UnixAppServiceTransport;

// The demo's own family name, and the service it calls.
constexpr auto kDemoFamily = "Brindlewave.Linkdeck_linux";
constexpr auto kPipeService = "brindlewave.Linkdeck.pipeappservice";

// A child process with its standard output read through a pipe.
class Child {
public:
    // Starts args[0] with its standard output on a pipe and XDG_RUNTIME_DIR set to the given
    // directory, so that the child and the test's transport share one runtime directory.
    Child(const std::vector<std::string>& args, const fs::path& runtimeDirectory) {
        int out[2];
        // Close-on-exec keeps both pipe ends out of spawned programs. The dup2 action below makes
        // a copy without that flag, so the child keeps just its standard output.
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // 16 is the length of "XDG_RUNTIME_DIR=" with its equals sign. The inherited entry is
            // dropped because with two entries of one name the child might read the wrong one.
            if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) {
                env.emplace_back(*entry);
            }
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtimeDirectory.string());
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : env) {
            // Pointers are taken only once env is complete: a later push_back could move the
            // strings and leave these dangling.
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or read() would not report the end of output
        // after the child exits.
        close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        // pid_ is positive only while there is a child left to reap. The test matters because
        // kill() with -1 signals every process the caller may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            (void)Wait();
        }
        close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its output; throws when none comes within the deadline.
    std::string ReadLine() {
        // One deadline covers the whole line, so output that trickles in without a newline can't
        // extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            // One read may bring several lines. With "a\nb\nc" buffered, this call returns "a",
            // the next returns "b", and "c" stays until its newline arrives.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                auto line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watched{out_, POLLIN, 0};
            // The remaining time is checked before poll() because a negative timeout would make it
            // wait without limit.
            if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                throw plat::TimeoutException("no output line from the child");
            }
            char chunk[512];
            const auto n = read(out_, chunk, sizeof(chunk));
            // Zero means the child closed its output. Any unfinished line goes into the exception
            // text, as it may tell why the child ended.
            if (n <= 0) {
                throw plat::IOException("the child's output ended: " + buffer_);
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Call it before Wait(), which sets pid_ to -1. The child still has to be reaped afterwards,
    // by Wait() or the destructor.
    void Kill() { kill(pid_, SIGKILL); }
    // Its exit status (-signal when a signal ended it).
    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) {
            // Lies outside the range of exit codes and negated signals, so a failed wait can't
            // pass for either. A child ended by SIGKILL gives -9.
            return -1000;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Reports each status reply that comes back for a request sent with a result.
class ObservedPipe final : public Ipc::IIpcConnectableDuplexPipe {
public:
    explicit ObservedPipe(std::shared_ptr<IAppServicePipe> inner) : inner_(std::move(inner)) {}
    plat::Task<void> SendMessage(plat::ValueSet message) override {
        return inner_->SendMessage(std::move(message));
    }
    // Only this call is observed; the rest of the interface goes straight to the inner pipe.
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        return Observe(inner_->SendMessageWithResult(std::move(message)), replies);
    }
    MessageReceivedEvent& MessageReceived() override { return inner_->MessageReceived(); }
    ConnectionStateChangedEvent& ConnectionStateChanged() override {
        return inner_->ConnectionStateChanged();
    }
    bool IsConnected() const override { return inner_->IsConnected(); }

    // Shared, because a running Observe holds its own reference and may finish after this object
    // is gone.
    std::shared_ptr<WaitQueue<plat::ValueSet>> replies =
        std::make_shared<WaitQueue<plat::ValueSet>>();

private:
    // Static with parameters taken by value, so the coroutine frame owns all it needs across the
    // suspension. When the send fails, co_await throws before the push and no reply is recorded.
    static plat::Task<plat::ValueSet> Observe(plat::Task<plat::ValueSet> sending,
                                              std::shared_ptr<WaitQueue<plat::ValueSet>> replies) {
        auto reply = co_await sending;
        replies->Push(reply);
        co_return reply;
    }
    std::shared_ptr<IAppServicePipe> inner_;
};

// One value of each kind, chosen near the limits where a conversion would show. Both sides of an
// exchange are compared with a fresh copy of this set.
plat::ValueSet EveryKind() {
    plat::ValueSet inner;
    inner.Insert("list", plat::Value::Array{plat::Value(1), plat::Value("two"), plat::Value()});
    plat::ValueSet set;
    set.Insert("null", nullptr);
    set.Insert("bool", false);
    // The smallest int32, written as a subtraction because 2147483648 doesn't fit an int before
    // the minus sign is applied.
    set.Insert("int32", std::int32_t{-2147483647 - 1});
    // Needs more than 32 bits, as the uint32 below needs more than an int32 can hold; narrowing
    // either one would change its value.
    set.Insert("int64", std::int64_t{1} << 62);
    set.Insert("uint32", std::uint32_t{4294967295u});
    set.Insert("double", -0.125);
    // JSON has no number for infinity, so an encoding based on it needs a form of its own here.
    set.Insert("infinity", std::numeric_limits<double>::infinity());
    set.Insert("string", "ünïcødé ✓");
    set.Insert("bytes", plat::Value::Bytes{0, 1, 254, 255});
    set.Insert("set", inner);
    set.Insert("array", plat::Value::Array{plat::Value(true), plat::Value(std::int64_t{7})});
    return set;
}

// The app's side: transport, pipe, keeper, consumer and router, with the two-phase protocol
// over the pipe; the demo program next to the tests' build is the trusted app binary.
class TwoProcesses : public ::testing::Test {
protected:
    TwoProcesses() {
        char pattern[] = "/tmp/lk2p-XXXXXX";
        // mkdtemp writes the generated name into the array, which is why pattern is not a pointer
        // to a literal. Each test gets its own directory and so its own sockets.
        runtime_ = mkdtemp(pattern);
        transport_ = UnixAppServiceTransport::Create(
            {runtime_, kDemoFamily, fs::path(LINKDECK_APPSERVICE_DEMO).parent_path(), io_});
        // The consumer is created on the UI loop's thread and works with pipe_ directly, while the
        // protocol below reaches the same pipe through observed_.
        consumer_ = ui_.Run([this] { return AppServiceConsumer::Create(pipe_, keeper_); });
        protocol_ = std::make_shared<Ipc::AsyncIpcPipe>(
            observed_, Ipc::AsyncIpcMessageCoder{}, std::make_shared<Tasks::PendingTasksStore>());
        (void)protocol_->ConnectionStateChanged().Add([this](bool state) { states_.Push(state); });
    }
    ~TwoProcesses() override {
        protocol_->Dispose();
        consumer_->Dispose();
        pipe_->ReleaseConnection();
        // Ends the transport's delivery thread before the router and consumer go.
        transport_->Close();
        // transport_ is declared before consumer_ and router_, so by member order it would be
        // destroyed after them, while the callback from Serve() uses both.
        transport_.reset();
        // With an error code, remove_all reports a failed cleanup without throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }

    // Registers the route before offering the service, so that an activation arriving at once
    // already finds its handler. It then runs from the transport's callback through the router to
    // the consumer.
    void Serve() {
        router_.Register(kPipeService, std::string(kDemoFamily),
                         [this](auto instance, auto details) {
                             consumer_->ConsumeAppService(std::move(instance), std::move(details));
                         });
        transport_->Provide(kPipeService, [this](auto instance) {
            router_.HandleAppServiceActivation(
                instance, std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                              instance->TriggerDetails()));
        });
    }

    // On each request of the client: send it our own request, and answer the client's once
    // ours has its result (unless told not to), since the client ends at its answer. Our
    // request's result lands in `toClient_`.
    void OnClientRequest(bool answer) {
        (void)protocol_->MessageReceived().Add(
            [this, answer](const plat::ValueSet& message, const Ipc::Respond& respond) {
                auto ours = protocol_->SendMessageWithResult(EveryKind());
                // Queues a copy of the task before the original is moved into AnswerAfter; both
                // follow the same request.
                toClient_.Push(ours);
                if (answer) {
                    plat::ValueSet echo;
                    echo.Insert("echo", message.At("text").AsString());
                    AnswerAfter(std::move(ours), respond, std::move(echo));
                }
            });
    }
    // Takes its arguments by value because the message handler, whose respond is a reference,
    // returns while this coroutine is still waiting.
    static plat::FireAndForget AnswerAfter(plat::Task<plat::ValueSet> ours, Ipc::Respond respond,
                                           plat::ValueSet answer) {
        try {
            (void)co_await ours;
        } catch (...) {
            // The test sees our request's outcome through toClient_.
        }
        (void)respond(std::move(answer));
    }

    // Puts the program's path first, since Child runs args[0]: {"call", "hello"} becomes the path,
    // "call", "hello".
    std::unique_ptr<Child> Demo(std::vector<std::string> args) {
        args.insert(args.begin(), LINKDECK_APPSERVICE_DEMO);
        return std::make_unique<Child>(args, runtime_);
    }

    // The log and the two queues come first so that they outlive the transport and the protocol,
    // whose callbacks write to them.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    WaitQueue<bool> states_;
    WaitQueue<plat::Task<plat::ValueSet>> toClient_;
    fs::path runtime_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("test-io");
    std::shared_ptr<UnixAppServiceTransport> transport_;
    UiLoop ui_;
    std::shared_ptr<ConnectionFactory> factory_ = std::make_shared<ConnectionFactory>();
    std::shared_ptr<AppServicePipe> pipe_ = std::make_shared<AppServicePipe>(factory_);
    std::shared_ptr<ObservedPipe> observed_ = std::make_shared<ObservedPipe>(pipe_);
    std::shared_ptr<Background::BackgroundTaskKeeper> keeper_ =
        std::make_shared<Background::BackgroundTaskKeeper>();
    std::shared_ptr<AppServiceConsumer> consumer_;
    AppServiceConsumerRouter router_;
    std::shared_ptr<Ipc::AsyncIpcPipe> protocol_;
};

TEST_F(TwoProcesses, ARequestAndItsResultGoEachWayAndEveryKindSurvives) {
    Serve();
    OnClientRequest(true);
    auto client = Demo({"call", "hello"});
    const auto line = client->ReadLine();
    // rfind with position 0 matches only at the start of the line. The prefix is 8 characters
    // long, hence substr(8) for the JSON.
    ASSERT_EQ(line.rfind("result: ", 0), 0u) << line;
    plat::ValueSet expected;
    expected.Insert("echo", "hello");
    EXPECT_EQ(plat::ValueSet::FromJsonString(line.substr(8)), expected);
    EXPECT_EQ(Await(toClient_.Next()), EveryKind()) << "the client echoes what we asked";
    EXPECT_EQ(client->Wait(), 0);
    EXPECT_EQ(states_.Next(), true);
    EXPECT_EQ(states_.Next(), false) << "the client closed after answering";
    EXPECT_TRUE(
        Logged(*log_, UiCommon::level_enum::debug,
               std::string("PFN='") + kDemoFamily + "', Name='" + kPipeService + "' isValid=True"));
}

TEST_F(TwoProcesses, AClientKilledWithOurRequestUnansweredDisconnectsOnceAndCancelsIt) {
    Serve();
    OnClientRequest(false);
    auto client = Demo({"call", "wait"});
    auto pending = toClient_.Next();
    // This reply acknowledges receipt and is separate from the result, which is still pending.
    // Waiting for it makes sure the kill comes after the request was delivered.
    EXPECT_EQ(observed_->replies->Next(), Set("status", "ok")) << "acknowledged";
    EXPECT_FALSE(pending.IsCompleted());
    client->Kill();
    EXPECT_EQ(client->Wait(), -SIGKILL);
    // Waits without Await, whose Get() would throw for a canceled task before the state could be
    // checked.
    ASSERT_TRUE(pending.WaitFor(kDeadline));
    EXPECT_TRUE(pending.IsCanceled());
    EXPECT_EQ(states_.Next(), true);
    EXPECT_EQ(states_.Next(), false);
    // Lets work already queued on the loop run, so that a second disconnect would be in the queue
    // by the time it is checked.
    ui_.Run([] {});
    EXPECT_TRUE(states_.Snapshot().empty()) << "disconnected once";
}

TEST_F(TwoProcesses, AKilledProvidersSocketIsReplaced) {
    auto provider = Demo({"serve"});
    // The line tells that the provider is serving, so its socket exists before the kill.
    const auto line = provider->ReadLine();
    EXPECT_EQ(line, "serving " + transport_->SocketPath(kPipeService).string());
    provider->Kill();
    EXPECT_EQ(provider->Wait(), -SIGKILL);
    // SIGKILL gives the process no chance to remove its socket, so the entry stays behind.
    // symlink_status looks at the entry itself without following it.
    ASSERT_TRUE(fs::exists(fs::symlink_status(transport_->SocketPath(kPipeService))));

    // Has to take over the path where the old socket still lies. The client's result shows that it
    // reached this process.
    Serve();
    OnClientRequest(true);
    auto client = Demo({"call", "again"});
    EXPECT_EQ(client->ReadLine().rfind("result: ", 0), 0u);
    EXPECT_EQ(client->Wait(), 0);
}

}  // namespace
}  // namespace Brindlewave::AppService

#endif  // LINKDECK_APPSERVICE_DEMO
