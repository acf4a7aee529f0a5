#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "SessionTestSupport.h"
#include "plat/EventLoop.h"
#include "plat/TaskCombinators.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckSession::Ipc::Logic {
namespace {

using namespace std::chrono_literals;
using Brindlewave::Cipher::ICipher;
using Brindlewave::Ipc::IIpcSerialization;
using Brindlewave::Ipc::IIpcServerConnectionAcceptor;
using Brindlewave::Ipc::IIpcStreamConnector;
using plat::ioc::Component;
using Testing::Await;
using Testing::ConnectionQueue;
using Testing::Sequence;

// What the server raised, in order.
struct Raised {
    Sequence<plat::ValueSet> messages;
    Sequence<std::exception_ptr> errors;
};

class StreamIpcServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto queue = queue_;
        factory_->container.Register(
            Component<Testing::JsonStringsSerialization>().For<IIpcSerialization>(),
            Component<Testing::QueueAcceptor>()
                .For<IIpcServerConnectionAcceptor>()
                .LifestyleTransient()
                .UsingFactory([queue](plat::ioc::Resolver&) {
                    return std::make_shared<Testing::QueueAcceptor>(queue);
                }),
            Component<Testing::QueueConnector>()
                .For<IIpcStreamConnector>()
                .LifestyleTransient()
                .UsingFactory([queue](plat::ioc::Resolver&) {
                    return std::make_shared<Testing::QueueConnector>(queue);
                }));
    }

    void UseCipher(std::shared_ptr<ICipher> cipher) {
        factory_->container.Register(
            Component<ICipher>().UsingFactory([cipher](plat::ioc::Resolver&) { return cipher; }));
    }

    std::shared_ptr<StreamIpcServer> MakeServer(
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock()) {
        auto server = std::make_shared<StreamIpcServer>(factory_, std::move(clock));
        auto raised = raised_;
        server->MessageReceived().Add(
            [raised](const plat::ValueSet& message) { raised->messages.Push(message); });
        server->ErrorOccurred().Add(
            [raised](const std::exception_ptr& error) { raised->errors.Push(error); });
        return server;
    }

    [[nodiscard]] std::size_t LinesSaying(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : log_->Texts()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Testing::ContainerFactory> factory_ =
        std::make_shared<Testing::ContainerFactory>();
    std::shared_ptr<ConnectionQueue> queue_ = std::make_shared<ConnectionQueue>();
    std::shared_ptr<Raised> raised_ = std::make_shared<Raised>();
};

plat::ValueSet OneEntry(const std::string& value) {
    plat::ValueSet set;
    set.Insert("key", value);
    return set;
}

TEST_F(StreamIpcServerTest, ClientMessageArrivesOnceAsAnEqualSet) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    // Started from a UI-like loop: the loop must still accept on the pool.
    auto ui = plat::EventLoop::Start("ui");
    plat::TaskCompletionSource<plat::Task<void>> started;
    ui->Post([&] { started.SetResult(server->Start()); });
    Await(Await(started.GetTask()));
    EXPECT_TRUE(Await(queue_->acceptCalls.Next(0))) << "accepts run on the pool";

    StreamIpcClient client(factory_);
    Await(client.SendMessage(OneEntry("value")));
    EXPECT_EQ(Await(raised_->messages.Next(0)), OneEntry("value"));
    Await(server->Stop());
    EXPECT_EQ(raised_->messages.Values().size(), 1U);
    EXPECT_TRUE(raised_->errors.Values().empty());
    EXPECT_EQ(LinesSaying("got a connection in pipe"), 1U);
    (void)Await(ui->ShutdownGracefully());
}

TEST_F(StreamIpcServerTest, UndecryptableTextIsOneDecryptionFailureAndServingGoesOn) {
    auto user = std::make_shared<plat::security::InMemoryDataProtection>();
    UseCipher(
        std::make_shared<Cipher::EncryptingCipher>(Brindlewave::Encryption::Encryption(user)));
    auto server = MakeServer();
    Await(server->Start());

    queue_->PushMessage("this is not base64");
    const auto error = Await(raised_->errors.Next(0));
    EXPECT_THROW(std::rethrow_exception(error), Brindlewave::Ipc::DecryptionException);
    EXPECT_NE(Brindlewave::Errors::ExceptionUtils::Message(error).find("System.FormatException"),
              std::string::npos)
        << "carries the failure's full text";
    EXPECT_EQ(LinesSaying("data prcessing exception(decryption): System.FormatException"), 1U);

    StreamIpcClient client(factory_);
    Await(client.SendMessage(OneEntry("next")));
    EXPECT_EQ(Await(raised_->messages.Next(0)), OneEntry("next"));
    Await(server->Stop());
    EXPECT_EQ(raised_->errors.Values().size(), 1U);
    EXPECT_EQ(raised_->messages.Values().size(), 1U);
}

TEST_F(StreamIpcServerTest, BadTextIsOneDeserializationFailureAndEmptyResultIsDropped) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    Await(server->Start());
    queue_->PushMessage("garbage");
    EXPECT_THROW(std::rethrow_exception(Await(raised_->errors.Next(0))),
                 Brindlewave::Ipc::DeserializationException);
    EXPECT_EQ(LinesSaying("data prcessing exception(deserialization): "), 1U);
    queue_->PushMessage("{}");
    queue_->PushMessage("\xEF\xBB\xBF{\"a\":\"b\"}");
    plat::ValueSet expected;
    expected.Insert("a", "b");
    EXPECT_EQ(Await(raised_->messages.Next(0)), expected) << "a byte-order mark is dropped";
    Await(server->Stop());
    EXPECT_EQ(raised_->messages.Values().size(), 1U);
    EXPECT_EQ(raised_->errors.Values().size(), 1U);
}

TEST_F(StreamIpcServerTest, StopDuringProcessingCompletesOnlyAfterIt) {
    auto user = std::make_shared<plat::security::InMemoryDataProtection>();
    const Brindlewave::Encryption::Encryption encryption(user);
    UseCipher(std::make_shared<Cipher::EncryptingCipher>(encryption));
    auto server = MakeServer();
    Await(server->Start());

    const auto sealed = Await(encryption.Encrypt(std::string(R"({"k":"v"})")));
    user->HoldCompletions();
    queue_->PushMessage(sealed);
    Await(user->WhenHeld(1));
    (void)Await(queue_->acceptCalls.Next(1));  // the loop waits for the next connection
    const auto stop = server->Stop();
    Await(queue_->canceledAccepts.Next(0));
    EXPECT_FALSE(stop.IsCompleted()) << "the loop has ended, the processing has not";
    user->ReleaseCompletions();
    Await(stop);
    EXPECT_EQ(raised_->messages.Values().size(), 1U) << "delivered before Stop completed";
}

TEST_F(StreamIpcServerTest, StopWhileAcceptingRaisesNothing) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    Await(server->Start());
    (void)Await(queue_->acceptCalls.Next(0));
    Await(server->Stop());
    EXPECT_TRUE(Await(queue_->canceledAccepts.Next(0)));
    EXPECT_TRUE(raised_->errors.Values().empty());
    EXPECT_EQ(LinesSaying("BeginProcessing --> Begin"), 1U);
    EXPECT_EQ(LinesSaying("BeginProcessing --> End"), 0U);
    EXPECT_EQ(LinesSaying("server wait exception"), 0U);
}

TEST_F(StreamIpcServerTest, StartTwiceInTurnOrAtOnceLeavesOneLoop) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    Await(server->Start());
    Await(server->Start());
    Await(server->Stop());
    Await(plat::WhenAll(server->Start(), server->Start()));
    // Four loops began; each Start stopped the one before it, so one serves.
    queue_->PushMessage(R"({"a":"b"})");
    (void)Await(raised_->messages.Next(0));
    Await(server->Stop());
    EXPECT_EQ(queue_->Waiting(), 0U) << "Stop ended every loop";
    EXPECT_EQ(raised_->messages.Values().size(), 1U);
    EXPECT_EQ(LinesSaying("BeginProcessing --> Begin"), 4U);
    EXPECT_TRUE(raised_->errors.Values().empty());
}

TEST_F(StreamIpcServerTest, AcceptFailuresBackOffUpToFiveSecondsAndResetAfterASuccess) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto clock = std::make_shared<Testing::SignallingClock>();
    auto server = MakeServer(clock);
    const auto failure = std::make_exception_ptr(plat::IOException("cannot bind"));
    for (int i = 0; i < 9; ++i) {
        queue_->PushFailure(failure);
    }
    Await(server->Start());

    const std::vector<plat::Duration> expected = {100ms,  200ms,  400ms,  800ms,
                                                  1600ms, 3200ms, 5000ms, 5000ms};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Await(clock->timers.Next(i)), expected[i]);
        EXPECT_THROW(std::rethrow_exception(Await(raised_->errors.Next(i))),
                     Brindlewave::Ipc::CommunicationException);
        clock->Advance(expected[i] - 1ms);
        EXPECT_EQ(queue_->acceptCalls.Values().size(), i + 1) << "no retry before the pause ends";
        clock->Advance(1ms);
        (void)Await(queue_->acceptCalls.Next(i + 1));
    }
    // The ninth failure waits 5 s too; then a connection comes through, and the next failure
    // waits 100 ms again.
    EXPECT_EQ(Await(clock->timers.Next(8)), 5000ms);
    queue_->PushMessage(R"({"a":"b"})");
    queue_->PushFailure(failure);
    clock->Advance(5000ms);
    (void)Await(raised_->messages.Next(0));
    std::size_t next = 9;
    while (Await(clock->timers.Next(next)) == StreamIpcServer::kReadTimeout) {
        ++next;  // the reads of the connection
    }
    EXPECT_EQ(Await(clock->timers.Next(next)), 100ms);
    EXPECT_EQ(LinesSaying("server wait exception: cannot bind"), 10U);

    Await(server->Stop());
    EXPECT_EQ(raised_->errors.Values().size(), 10U) << "the stop during the pause is not reported";
}

TEST_F(StreamIpcServerTest, ThrowingSubscribersDoNotStopServing) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    server->MessageReceived().Add([](const plat::ValueSet&) { throw plat::IOException("bad"); });
    server->ErrorOccurred().Add([](const std::exception_ptr&) { throw plat::IOException("bad"); });
    Await(server->Start());
    queue_->PushMessage("garbage");
    (void)Await(raised_->errors.Next(0));
    queue_->PushMessage(R"({"a":"b"})");
    (void)Await(raised_->messages.Next(0));
    queue_->PushMessage(R"({"c":"d"})");
    (void)Await(raised_->messages.Next(1));
    Await(server->Stop());
}

TEST_F(StreamIpcServerTest, ReadFailureIsACommunicationFailure) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto server = MakeServer();
    Await(server->Start());
    auto [server_end, client_end] = plat::net::CreateMemoryStreamPair();
    server_end->Close();  // reading it fails: the stream was closed under the server
    queue_->Push(server_end);
    EXPECT_THROW(std::rethrow_exception(Await(raised_->errors.Next(0))),
                 Brindlewave::Ipc::CommunicationException);
    EXPECT_EQ(LinesSaying("pipe read exception: "), 1U);
    queue_->PushMessage(R"({"a":"b"})");
    (void)Await(raised_->messages.Next(0));
    Await(server->Stop());
}

TEST_F(StreamIpcServerTest, SilentClientIsDroppedAfterTheReadTimeOutAndTheNextOneIsServed) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto clock = std::make_shared<Testing::SignallingClock>();
    auto server = MakeServer(clock);
    Await(server->Start());

    auto [silent_server_end, silent_client_end] = plat::net::CreateMemoryStreamPair();
    queue_->Push(silent_server_end);
    EXPECT_EQ(Await(clock->timers.Next(0)), StreamIpcServer::kReadTimeout);
    queue_->PushMessage(R"({"a":"b"})");
    clock->Advance(StreamIpcServer::kReadTimeout - 1ms);
    EXPECT_TRUE(raised_->messages.Values().empty()) << "the silent client still holds the loop";

    clock->Advance(1ms);
    const auto error = Await(raised_->errors.Next(0));
    EXPECT_THROW(std::rethrow_exception(error), Brindlewave::Ipc::CommunicationException);
    EXPECT_NE(Brindlewave::Errors::ExceptionUtils::Message(error).find("System.TimeoutException"),
              std::string::npos);
    plat::ValueSet expected;
    expected.Insert("a", "b");
    EXPECT_EQ(Await(raised_->messages.Next(0)), expected);
    Await(server->Stop());
    EXPECT_EQ(raised_->errors.Values().size(), 1U);
}

TEST_F(StreamIpcServerTest, ReadTimeOutIsPerReadSoASlowSteadyClientIsReadWhole) {
    UseCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    auto clock = std::make_shared<Testing::SignallingClock>();
    auto server = MakeServer(clock);
    Await(server->Start());

    auto [server_end, client_end] = plat::net::CreateMemoryStreamPair();
    queue_->Push(server_end);
    const std::vector<std::string> pieces = {R"({"a")", R"(:"b",)", R"("c":"d"})"};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        (void)Await(clock->timers.Next(i));  // the server waits for the next piece
        clock->Advance(StreamIpcServer::kReadTimeout - 1ms);
        Await(client_end->WriteAllAsync(plat::net::Bytes(pieces[i].begin(), pieces[i].end())));
    }
    (void)Await(clock->timers.Next(pieces.size()));
    client_end->ShutdownWrite();

    plat::ValueSet expected;
    expected.Insert("a", "b");
    expected.Insert("c", "d");
    EXPECT_EQ(Await(raised_->messages.Next(0)), expected);
    Await(server->Stop());
    EXPECT_TRUE(raised_->errors.Values().empty());
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Logic

namespace LinkdeckSession::Ipc::Logic {
namespace {

TEST(StreamIpcCompositionTest, TheContainerBuildsServerAndClientWithItsFactory) {
    auto factory = std::make_shared<Testing::ContainerFactory>();
    auto queue = std::make_shared<Testing::ConnectionQueue>();
    std::weak_ptr<Testing::ContainerFactory> weak = factory;
    factory->container.Register(
        plat::ioc::Component<Brindlewave::Factory::IClassFactory>().UsingFactory(
            [weak](plat::ioc::Resolver&) { return weak.lock(); }),
        plat::ioc::Component<Brindlewave::Cipher::PassthroughCipher>()
            .For<Brindlewave::Cipher::ICipher>(),
        plat::ioc::Component<Testing::JsonStringsSerialization>()
            .For<Brindlewave::Ipc::IIpcSerialization>(),
        plat::ioc::Component<Testing::QueueAcceptor>()
            .For<Brindlewave::Ipc::IIpcServerConnectionAcceptor>()
            .LifestyleTransient()
            .UsingFactory([queue](plat::ioc::Resolver&) {
                return std::make_shared<Testing::QueueAcceptor>(queue);
            }),
        plat::ioc::Component<Testing::QueueConnector>()
            .For<Brindlewave::Ipc::IIpcStreamConnector>()
            .LifestyleTransient()
            .UsingFactory([queue](plat::ioc::Resolver&) {
                return std::make_shared<Testing::QueueConnector>(queue);
            }),
        plat::ioc::Component<StreamIpcServer>().For<Brindlewave::Ipc::IIpcServer>(),
        plat::ioc::Component<StreamIpcClient>().For<Brindlewave::Ipc::IIpcStreamPipe>());

    auto server = factory->container.Resolve<Brindlewave::Ipc::IIpcServer>();
    Sequence<plat::ValueSet> received;
    server->MessageReceived().Add([&received](const plat::ValueSet& set) { received.Push(set); });
    Await(server->Start());
    Await(factory->container.Resolve<Brindlewave::Ipc::IIpcStreamPipe>()->SendMessage(
        OneEntry("composed")));
    EXPECT_EQ(Await(received.Next(0)), OneEntry("composed"));
    Await(server->Stop());
    factory->container.Dispose();
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Logic
