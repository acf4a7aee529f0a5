// The stream server and client over real Unix-domain sockets, with socat as the other end
// where an outside peer shows the wire form.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Ipc/UnixSocketConnectionAcceptor.h"
#include "Common/Ipc/UnixSocketConnector.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"
#include "ChildProcess.h"
#include "SessionTestSupport.h"
#include "plat/TaskCombinators.h"
#include "plat/net/UnixSockets.h"
#include "plat/security/Base64.h"
#include "plat/security/InMemoryDataProtection.h"
#include "plat/security/KeyFileDataProtection.h"

extern char** environ;

namespace LinkdeckSession::Ipc::Logic {
namespace {

using Brindlewave::Cipher::ICipher;
using Brindlewave::Ipc::IIpcSerialization;
using Brindlewave::Ipc::IIpcServerConnectionAcceptor;
using Brindlewave::Ipc::IIpcStreamConnector;
using plat::ioc::Component;
using Testing::Await;
using Testing::Sequence;

using Testing::Child;

struct Raised {
    Sequence<plat::ValueSet> messages;
    Sequence<std::exception_ptr> errors;
};

class StreamIpcSocketTest : public ::testing::Test {
protected:
    StreamIpcSocketTest() {
        auto pattern = (std::filesystem::temp_directory_path() / "linkdeck-pipe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw plat::IOException("mkdtemp failed");
        }
        folder_ = pattern;
    }
    ~StreamIpcSocketTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void Compose(std::shared_ptr<ICipher> cipher, bool listen) {
        auto io = io_;
        auto path = Path();
        if (listen) {
            listener_ = plat::net::UnixListener::Create(io_, path);
        }
        auto listener = listener_;
        factory_->container.Register(
            Component<ICipher>().UsingFactory([cipher](plat::ioc::Resolver&) { return cipher; }),
            Component<Testing::JsonStringsSerialization>().For<IIpcSerialization>(),
            Component<Brindlewave::Ipc::UnixSocketConnector>()
                .For<IIpcStreamConnector>()
                .LifestyleTransient()
                .UsingFactory([io, path](plat::ioc::Resolver&) {
                    return std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(io, path);
                }),
            Component<Brindlewave::Ipc::UnixSocketConnectionAcceptor>()
                .For<IIpcServerConnectionAcceptor>()
                .LifestyleTransient()
                .UsingFactory([listener](plat::ioc::Resolver&) {
                    return std::make_shared<Brindlewave::Ipc::UnixSocketConnectionAcceptor>(
                        listener);
                }));
    }

    std::shared_ptr<StreamIpcServer> StartServer() {
        auto server = std::make_shared<StreamIpcServer>(factory_);
        auto raised = raised_;
        server->MessageReceived().Add(
            [raised](const plat::ValueSet& message) { raised->messages.Push(message); });
        server->ErrorOccurred().Add(
            [raised](const std::exception_ptr& error) { raised->errors.Push(error); });
        Await(server->Start());
        return server;
    }

    // Runs `printf '<text>' | socat - UNIX-CONNECT:<path>`; the text holds no quote.
    void SocatSend(const std::string& text) {
        const auto command =
            "printf '" + text + "' | timeout 20 socat - UNIX-CONNECT:" + Path().string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    [[nodiscard]] std::filesystem::path Path() const { return folder_ / "bgtask.sock"; }

    std::filesystem::path folder_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("test-io");
    std::shared_ptr<plat::net::UnixListener> listener_;
    std::shared_ptr<Testing::ContainerFactory> factory_ =
        std::make_shared<Testing::ContainerFactory>();
    std::shared_ptr<Raised> raised_ = std::make_shared<Raised>();
};

TEST_F(StreamIpcSocketTest, SocatClientsOneMessageEachAndGarbageIsOneFailure) {
    Compose(std::make_shared<Brindlewave::Cipher::PassthroughCipher>(), true);
    auto server = StartServer();

    SocatSend(R"({"a":"b"})");
    plat::ValueSet expected;
    expected.Insert("a", "b");
    EXPECT_EQ(Await(raised_->messages.Next(0)), expected);

    SocatSend("garbage");
    EXPECT_THROW(std::rethrow_exception(Await(raised_->errors.Next(0))),
                 Brindlewave::Ipc::DeserializationException);

    SocatSend(R"({"c":"d"})");
    (void)Await(raised_->messages.Next(1));
    Await(server->Stop());
    EXPECT_EQ(raised_->messages.Values().size(), 2U);
    EXPECT_EQ(raised_->errors.Values().size(), 1U);
}

TEST_F(StreamIpcSocketTest, SocatCapturesTheCiphersOutputWithoutByteOrderMark) {
    auto user = std::make_shared<plat::security::InMemoryDataProtection>();
    const Brindlewave::Encryption::Encryption encryption(user);
    Compose(std::make_shared<Cipher::EncryptingCipher>(encryption), false);
    const auto captured = folder_ / "captured";
    Child socat({"timeout", "20", "socat", "-d", "-d", "-u", "UNIX-LISTEN:" + Path().string(),
                 "CREATE:" + captured.string()});
    ASSERT_TRUE(socat.WaitForStderr("listening on"));

    StreamIpcClient client(factory_);
    plat::ValueSet message;
    message.Insert("key", "value");
    Await(client.SendMessage(message));
    EXPECT_EQ(socat.Wait(), 0);

    std::ifstream file(captured, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xEF) << "no byte-order mark";
    EXPECT_NO_THROW((void)plat::security::Base64::Decode(bytes)) << "Base64 text, nothing else";
    EXPECT_EQ(Await(encryption.Decrypt(bytes)), R"({"key":"value"})");
}

TEST_F(StreamIpcSocketTest, WaitAvailableFollowsTheListenerAndItsProbeRaisesNothing) {
    Compose(std::make_shared<Brindlewave::Cipher::PassthroughCipher>(), false);
    StreamIpcClient client(factory_);
    EXPECT_FALSE(Await(client.WaitAvailable()));

    listener_ = plat::net::UnixListener::Create(io_, Path());
    factory_ = std::make_shared<Testing::ContainerFactory>();
    Compose(std::make_shared<Brindlewave::Cipher::PassthroughCipher>(), false);
    auto server = StartServer();
    StreamIpcClient listening_client(factory_);
    EXPECT_TRUE(Await(listening_client.WaitAvailable()));
    plat::ValueSet message;
    message.Insert("after", "probe");
    Await(listening_client.SendMessage(message));
    EXPECT_EQ(Await(raised_->messages.Next(0)), message);
    Await(server->Stop());
    EXPECT_TRUE(raised_->errors.Values().empty()) << "the probe is no failed message";
    EXPECT_EQ(raised_->messages.Values().size(), 1U);
}

TEST_F(StreamIpcSocketTest, TwentyConcurrentProtectedClientsAreEachReceivedOnce) {
    plat::security::ScopedDefaultDataProtection protection(
        plat::security::KeyFileDataProtection::InDataDir(folder_ / "data"));
    Compose(std::make_shared<Cipher::EncryptingCipher>(), true);
    auto server = StartServer();

    constexpr int kClients = 20;
    std::vector<plat::Task<void>> sends;
    std::vector<std::unique_ptr<StreamIpcClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<StreamIpcClient>(factory_));
        plat::ValueSet message;
        message.Insert("client", std::to_string(i));
        auto& client = *clients.back();
        sends.push_back(plat::Run([&client, message] { return client.SendMessage(message); }));
    }
    Await(plat::WhenAll(std::move(sends)));
    (void)Await(raised_->messages.Next(kClients - 1));
    Await(server->Stop());

    std::multiset<std::string> received;
    for (const auto& message : raised_->messages.Values()) {
        received.insert(message.At("client").AsString());
    }
    std::multiset<std::string> expected;
    for (int i = 0; i < kClients; ++i) {
        expected.insert(std::to_string(i));
    }
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(raised_->errors.Values().empty());
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Logic
