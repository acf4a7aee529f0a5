// The background-task pipe's pieces in memory: the peer checks, the wait for the pipe on a
// manual clock, and the wire form (also through the stream server).

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeServerValidator.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeConnector.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"
#include "SessionTestSupport.h"
#include "plat/net/StreamSocket.h"

namespace LinkdeckSession::Ipc::Impl {
namespace {

using namespace std::chrono_literals;
using NamePipeClientFix::NamedPipeConnector;
using plat::net::PeerCredentials;
using Testing::Await;

constexpr const char* kBinDir = "/opt/linkdeck/bin";
constexpr const char* kHost = "/opt/linkdeck/bin/linkdeck-bgtaskhost";

PeerCredentials Ours(std::string executable = kHost) {
    return PeerCredentials{1234, ::geteuid(), ::getegid(), std::move(executable)};
}

// The failure text of `check`, empty when it passed.
template <typename Check>
std::string FailureOf(Check check) {
    try {
        check();
        return "";
    } catch (const plat::UnauthorizedAccessException& refused) {
        return refused.Message();
    }
}

struct PeerCase {
    const char* name;
    std::optional<PeerCredentials> peer;
    std::string serverRefusal;
};

TEST(BgTaskPipeValidators, ServerChecksTheClientProcess) {
    const std::vector<PeerCase> cases = {
        {"no peer", std::nullopt, "Cannot get process id"},
        {"no pid", PeerCredentials{0, ::geteuid(), 0, kHost}, "Cannot get process id"},
        {"no executable", Ours(""), "Cannot get pipe client process diagnostic info"},
        {"outside the binary directory", Ours("/usr/bin/socat"), "pipe client isn't uwp"},
        {"beside the binary directory", Ours("/opt/linkdeck/binx/app"), "pipe client isn't uwp"},
        {"another uid", PeerCredentials{1234, ::geteuid() + 1, 0, "/opt/linkdeck/bin/linkdeck"},
         "the client connected doesn't belong to us"},
        {"ours", Ours("/opt/linkdeck/bin/linkdeck"), ""},
    };
    BgTaskNamedPipeServerValidator validator(std::make_shared<FamilyNameValidator>(kBinDir));
    for (const auto& c : cases) {
        auto [serverEnd, clientEnd] = plat::net::CreateMemoryStreamPair(c.peer, std::nullopt);
        EXPECT_EQ(FailureOf([&] { validator.Validate(*serverEnd); }), c.serverRefusal) << c.name;
    }
}

TEST(BgTaskPipeValidators, ClientChecksTheServerExecutableExactlyThenItsFamily) {
    const std::string spoofing = std::string(BgTaskNamedPipeClientValidator::kSpoofing);
    const std::vector<PeerCase> cases = {
        {"no peer", std::nullopt, "Cannot get process id"},
        {"the host", Ours(), ""},
        {"the host in other case", Ours("/opt/linkdeck/bin/Linkdeck-BgTaskHost"),
         spoofing + "/opt/linkdeck/bin/Linkdeck-BgTaskHost"},
        {"another program of ours", Ours("/opt/linkdeck/bin/linkdeck"),
         spoofing + "/opt/linkdeck/bin/linkdeck"},
        {"no executable", Ours(""), spoofing},
        {"the host run by another uid", PeerCredentials{99, ::geteuid() + 1, 0, kHost},
         "the client connected doesn't belong to us"},
    };
    BgTaskNamedPipeClientValidator validator(std::make_shared<FamilyNameValidator>(kBinDir), kHost);
    for (const auto& c : cases) {
        auto [clientEnd, serverEnd] = plat::net::CreateMemoryStreamPair(c.peer, std::nullopt);
        EXPECT_EQ(FailureOf([&] { validator.Validate(*clientEnd); }), c.serverRefusal) << c.name;
    }
}

TEST(BgTaskPipeConstants, SocketSitsInTheRuntimeDirectoryUnderThePipeName) {
    EXPECT_EQ(Constants::PipeSocketPath("/run/user/1000"),
              std::filesystem::path("/run/user/1000/linkdeck/pipe/bgtask_pipe_name"));
    EXPECT_EQ(NamedPipeConnector::GetWin32PipeName(Constants::BACKGROUND_TASK_COMMUNICATION_PIPE),
              "\\\\.\\pipe\\LOCAL\\bgtask_pipe_name");
}

// A socket connector answering each Connect with the next scripted outcome; past the script,
// the last outcome again.
class ScriptedSocket final : public Brindlewave::Ipc::IIpcStreamConnector {
public:
    enum class Outcome { Missing, Busy, Listening };
    explicit ScriptedSocket(std::deque<Outcome> script) : script_(std::move(script)) {}

    plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(plat::CancellationToken) override {
        ++connects;
        const Outcome outcome = script_.size() > 1 ? Next() : script_.front();
        switch (outcome) {
            case Outcome::Missing:
                return plat::FromException<std::shared_ptr<plat::net::IByteStream>>(
                    plat::PlatformException(plat::net::kConnectionRefused, "refused"));
            case Outcome::Busy:
                return plat::FromException<std::shared_ptr<plat::net::IByteStream>>(
                    plat::PlatformException(NamedPipeConnector::kPipeBusy, "busy"));
            case Outcome::Listening:
                break;
        }
        auto [ours, theirs] = plat::net::CreateMemoryStreamPair(Ours(), Ours());
        peers.push_back(theirs);
        return plat::FromResult(ours);
    }
    plat::Task<bool> WaitServerAvailable(plat::CancellationToken) override {
        return plat::FromResult(true);
    }
    void Dispose() override {}

    int connects = 0;
    std::vector<std::shared_ptr<plat::net::IByteStream>> peers;

private:
    Outcome Next() {
        const auto outcome = script_.front();
        script_.pop_front();
        return outcome;
    }
    std::deque<Outcome> script_;
};

class WaitForPipeTest : public ::testing::Test {
protected:
    using Outcome = ScriptedSocket::Outcome;

    std::shared_ptr<plat::net::IByteStream> ConnectWith(std::deque<Outcome> script,
                                                        std::size_t delays) {
        socket_ = std::make_shared<ScriptedSocket>(std::move(script));
        NamedPipeConnector connector(socket_, clock_);
        auto connecting = connector.Connect(std::string(Constants::BACKGROUND_TASK_COMMUNICATION_PIPE));
        for (std::size_t i = 0; i < delays; ++i) {
            EXPECT_EQ(Await(clock_->timers.Next(i)), 1000ms);
            clock_->Advance(1000ms);
        }
        EXPECT_TRUE(connecting.WaitFor(Testing::kDeadline));
        return connecting.Get();
    }
    [[nodiscard]] std::size_t Count(const std::string& text) const { return Testing::LinesContaining(*log_, text); }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Testing::SignallingClock> clock_ = std::make_shared<Testing::SignallingClock>();
    std::shared_ptr<ScriptedSocket> socket_;
};

TEST_F(WaitForPipeTest, NoServerGivesSixAttemptsFiveDelaysAndFails) {
    try {
        (void)ConnectWith({Outcome::Missing}, 5);
        FAIL() << "connected without a server";
    } catch (const plat::IOException& failed) {
        EXPECT_EQ(failed.Message(), "waiting to pipe failed");
    }
    EXPECT_EQ(socket_->connects, 6);
    EXPECT_EQ(clock_->timers.Values().size(), 5U) << "no delay after the last attempt";
    EXPECT_EQ(Count("err=2"), 6U);
    EXPECT_EQ(Count("didn't get pipe"), 1U);
}

TEST_F(WaitForPipeTest, ServerAppearingAtTheThirdAttemptIsConnected) {
    auto stream = ConnectWith({Outcome::Missing, Outcome::Missing, Outcome::Listening}, 2);
    ASSERT_TRUE(stream);
    EXPECT_EQ(socket_->connects, 4) << "three probes, then the connection";
    EXPECT_EQ(clock_->timers.Values().size(), 2U);
    EXPECT_EQ(Count("waited successfuly"), 1U);
}

TEST_F(WaitForPipeTest, BusyPipeIsRetriedWithoutDelay) {
    auto stream = ConnectWith({Outcome::Busy, Outcome::Busy, Outcome::Listening}, 0);
    ASSERT_TRUE(stream);
    EXPECT_EQ(Count("err=121"), 2U);
    EXPECT_TRUE(clock_->timers.Values().empty());
}

TEST_F(WaitForPipeTest, ClientAllocatorClosesAServerThatFailsItsCheck) {
    socket_ = std::make_shared<ScriptedSocket>(std::deque<Outcome>{Outcome::Listening});
    auto validator = std::make_shared<BgTaskNamedPipeClientValidator>(
        std::make_shared<FamilyNameValidator>(kBinDir), "/opt/linkdeck/bin/other-host");
    NamedPipeClientAllocator allocator(std::make_shared<NamedPipeConnector>(socket_, clock_),
                                       validator);
    EXPECT_THROW((void)Await(allocator.Connect()), plat::UnauthorizedAccessException);
    ASSERT_EQ(socket_->peers.size(), 2U);
    EXPECT_TRUE(Await(socket_->peers.back()->ReadSomeAsync(16)).empty())
        << "the refused server sees the connection end";
}

// Wire form.

struct RoundTrip {
    const char* name;
    plat::Value value;
};

TEST(JsonIpcSerialization, EveryKindReadsBackAsSent) {
    plat::ValueSet nested;
    nested.Insert("inner", std::int64_t{-7});
    nested.Insert("deeper", plat::ValueSet{});
    const std::vector<RoundTrip> cases = {
        {"string", std::string("text \"quoted\"")},
        {"bool", true},
        {"int32", std::int32_t{-5}},
        {"int64", std::int64_t{1} << 40},
        {"uint32", std::uint32_t{4000000000U}},
        {"double", 2.5},
        {"bytes", plat::Value::Bytes{0, 255, 10}},
        {"set", nested},
        {"array", plat::Value::Array{plat::Value(1), plat::Value(std::string("a")), plat::Value()}},
        {"null", plat::Value()},
    };
    JsonIpcSerialization serialization;
    plat::ValueSet message;
    for (const auto& c : cases) {
        message.Insert(c.name, c.value);
    }
    const auto text = serialization.Serialize(message);
    const auto outer = nlohmann::json::parse(text);
    EXPECT_TRUE(outer["int32"].is_string()) << "each member holds the value's JSON text";
    const auto back = serialization.Deserialize(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, message);
    for (const auto& c : cases) {
        ASSERT_NE(back->Find(c.name), nullptr) << c.name;
        EXPECT_EQ(back->Find(c.name)->Kind(), c.value.Kind()) << c.name;
    }

    plat::ValueSet nan;
    nan.Insert("nan", std::numeric_limits<double>::quiet_NaN());
    const auto nanBack = serialization.Deserialize(serialization.Serialize(nan));
    EXPECT_TRUE(std::isnan(nanBack->Find("nan")->AsDouble()));
}

std::string Nested(int depth) {
    std::string inner = R"({"type":"null"})";
    for (int i = 0; i < depth; ++i) {
        inner = R"({"type":"valueset","value":{"x":)" + inner + "}}";
    }
    return nlohmann::json({{"deep", inner}}).dump();
}

const std::vector<std::pair<const char*, std::string>>& MalformedTexts() {
    static const std::vector<std::pair<const char*, std::string>> texts = {
        {"not JSON", "garbage"},
        {"not an object", "[1,2]"},
        {"a member that is no string", R"({"a": 5})"},
        {"a nested member", R"({"a": {"type":"int32","value":5}})"},
        {"an inner text that is no tagged value", R"({"a": "5"})"},
        {"an inner text that is no JSON", R"({"a": "{\"type\""})"},
        {"an inner text with more behind it", R"({"a": "{\"type\":\"null\"}, \"b\": {\"type\":\"null\"}"})"},
        {"an unknown tag", R"({"a": "{\"type\":\"System.Object\",\"value\":1}"})"},
        {"nesting over the limit", Nested(plat::ValueSet::kMaxNestingDepth)},
    };
    return texts;
}

TEST(JsonIpcSerialization, MalformedTextIsADeserializationFailure) {
    JsonIpcSerialization serialization;
    for (const auto& [name, text] : MalformedTexts()) {
        EXPECT_THROW((void)serialization.Deserialize(text), Brindlewave::Ipc::DeserializationException)
            << name;
    }
    EXPECT_TRUE(serialization.Deserialize(Nested(plat::ValueSet::kMaxNestingDepth - 1)))
        << "the deepest nesting the kernel takes";
}

TEST(JsonIpcSerialization, StreamServerReportsMalformedTextAndGoesOnServing) {
    using Brindlewave::Ipc::IIpcSerialization;
    using Brindlewave::Ipc::IIpcServerConnectionAcceptor;
    using plat::ioc::Component;
    auto factory = std::make_shared<Testing::ContainerFactory>();
    auto queue = std::make_shared<Testing::ConnectionQueue>();
    factory->container.Register(
        Component<JsonIpcSerialization>().For<IIpcSerialization>(),
        Component<Brindlewave::Cipher::PassthroughCipher>().For<Brindlewave::Cipher::ICipher>(),
        Component<Testing::QueueAcceptor>()
            .For<IIpcServerConnectionAcceptor>()
            .LifestyleTransient()
            .UsingFactory([queue](plat::ioc::Resolver&) {
                return std::make_shared<Testing::QueueAcceptor>(queue);
            }));
    Logic::StreamIpcServer server(factory);
    Testing::Sequence<plat::ValueSet> messages;
    Testing::Sequence<std::exception_ptr> errors;
    server.MessageReceived().Add([&](const plat::ValueSet& m) { messages.Push(m); });
    server.ErrorOccurred().Add([&](const std::exception_ptr& e) { errors.Push(e); });
    Await(server.Start());

    plat::ValueSet valid;
    valid.Insert("__type", std::int32_t{2});
    const auto& malformed = MalformedTexts();
    for (const auto& [name, text] : malformed) {
        queue->PushMessage(text);
    }
    queue->PushMessage(JsonIpcSerialization().Serialize(valid));
    EXPECT_EQ(Await(messages.Next(0)), valid);
    for (std::size_t i = 0; i < malformed.size(); ++i) {
        EXPECT_THROW(std::rethrow_exception(Await(errors.Next(i))),
                     Brindlewave::Ipc::DeserializationException);
    }
    Await(server.Stop());
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Impl
