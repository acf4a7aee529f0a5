// The background-task pipe between two processes over a real socket: a peer program built
// with the tests is the window process; the test process is the background task host.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ChildProcess.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Ipc/UnixSocketConnector.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeServerValidator.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeServerAllocator.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"
#include "SessionTestSupport.h"
#include "plat/net/UnixSockets.h"
#include "plat/security/KeyFileDataProtection.h"

namespace LinkdeckSession::Ipc::Impl {
namespace {

namespace fs = std::filesystem;
using plat::ioc::Component;
using Testing::Await;
using Testing::Child;
using Testing::Sequence;

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

class BgTaskPipeSocketTest : public ::testing::Test {
protected:
    BgTaskPipeSocketTest() {
        auto pattern = (fs::temp_directory_path() / "linkdeck-bgpipe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw plat::IOException("mkdtemp failed");
        }
        folder_ = pattern;
    }
    ~BgTaskPipeSocketTest() override {
        if (server_) {
            Await(server_->Stop());
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void StartServer() {
        auto listener = plat::net::UnixListener::Create(io_, Socket());
        auto validator = std::make_shared<BgTaskNamedPipeServerValidator>(
            std::make_shared<FamilyNameValidator>(BinaryDir()));
        factory_->container.Register(
            Component<Cipher::EncryptingCipher>().For<Brindlewave::Cipher::ICipher>(),
            Component<JsonIpcSerialization>().For<Brindlewave::Ipc::IIpcSerialization>(),
            Component<NamedPipeServerAllocator>()
                .For<Brindlewave::Ipc::IIpcServerConnectionAcceptor>()
                .LifestyleTransient()
                .UsingFactory([listener, validator](plat::ioc::Resolver&) {
                    return std::make_shared<NamedPipeServerAllocator>(listener, validator);
                }));
        server_ = std::make_shared<Logic::StreamIpcServer>(factory_);
        auto messages = messages_;
        auto errors = errors_;
        server_->MessageReceived().Add([messages](const plat::ValueSet& m) { messages->Push(m); });
        server_->ErrorOccurred().Add([errors](const std::exception_ptr& e) { errors->Push(e); });
        Await(server_->Start());
    }

    // Runs the peer program at `program`; its exit status.
    int RunPeer(const std::string& program, const std::string& value) {
        Child peer({program, (folder_ / "data").string(), Socket().string(), BinaryDir().string(), Self(),
                    "text", value});
        return peer.Wait();
    }

    static std::string ErrorText(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const Brindlewave::Ipc::CommunicationException& refused) {
            return refused.Message();
        } catch (const std::exception& other) {
            return std::string("unexpected: ") + other.what();
        }
    }

    [[nodiscard]] fs::path Socket() const { return Constants::PipeSocketPath(folder_); }
    [[nodiscard]] static fs::path BinaryDir() { return fs::path(LINKDECK_BGTASK_PEER).parent_path(); }

    fs::path folder_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("test-io");
    std::shared_ptr<Testing::ContainerFactory> factory_ = std::make_shared<Testing::ContainerFactory>();
    std::shared_ptr<Logic::StreamIpcServer> server_;
    std::shared_ptr<Sequence<plat::ValueSet>> messages_ = std::make_shared<Sequence<plat::ValueSet>>();
    std::shared_ptr<Sequence<std::exception_ptr>> errors_ = std::make_shared<Sequence<std::exception_ptr>>();
};

TEST_F(BgTaskPipeSocketTest, PeerOfTheAppSendsOneSetPerConnectionAndOutsidersAreRefused) {
    plat::security::ScopedDefaultDataProtection protection(
        plat::security::KeyFileDataProtection::InDataDir(folder_ / "data"));
    StartServer();

    ASSERT_EQ(RunPeer(LINKDECK_BGTASK_PEER, "first"), 0);
    ASSERT_EQ(RunPeer(LINKDECK_BGTASK_PEER, "second"), 0);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(messages_->Next(i).WaitFor(Testing::kDeadline)) << [this] {
            std::string texts;
            for (const auto& error : errors_->Values()) texts += ErrorText(error) + "\n";
            return texts;
        }();
        const auto message = Await(messages_->Next(i));
        EXPECT_EQ(message.Find("text")->AsString(), i == 0 ? "first" : "second");
        EXPECT_EQ(message.Find("count")->Kind(), plat::ValueKind::Int64);
    }

    const auto outside = folder_ / "elsewhere" / "session_bgtask_peer";
    fs::create_directories(outside.parent_path());
    fs::copy_file(LINKDECK_BGTASK_PEER, outside);
    (void)RunPeer(outside.string(), "outsider");
    EXPECT_NE(ErrorText(Await(errors_->Next(0))).find("pipe client isn't uwp"), std::string::npos);

    const auto command = "printf '{}' | timeout 20 socat - UNIX-CONNECT:" + Socket().string();
    (void)std::system(command.c_str());
    EXPECT_NE(ErrorText(Await(errors_->Next(1))).find("pipe client isn't uwp"), std::string::npos);

    // The server goes on serving. A client of ours that has already exited when its queued
    // connection is accepted cannot be identified any more (its executable is gone from
    // /proc), so the last client is this process itself, which stays.
    auto connector = std::make_shared<NamePipeClientFix::NamedPipeConnector>(
        std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(io_, Socket()));
    auto validator = std::make_shared<BgTaskNamedPipeClientValidator>(
        std::make_shared<FamilyNameValidator>(BinaryDir()), Self());
    factory_->container.Register(Component<NamedPipeClientAllocator>()
                                     .For<Brindlewave::Ipc::IIpcStreamConnector>()
                                     .LifestyleTransient()
                                     .UsingFactory([connector, validator](plat::ioc::Resolver&) {
                                         return std::make_shared<NamedPipeClientAllocator>(connector, validator);
                                     }));
    plat::ValueSet last;
    last.Insert("text", std::string("third"));
    Await(Logic::StreamIpcClient(factory_).SendMessage(last));
    EXPECT_EQ(Await(messages_->Next(2)), last);
    EXPECT_EQ(messages_->Values().size(), 3U);
}

TEST_F(BgTaskPipeSocketTest, ClientRefusesAListenerRunByAnotherExecutable) {
    fs::create_directories(Socket().parent_path());
    Child socat({"socat", "-d", "-d", "UNIX-LISTEN:" + Socket().string() + ",fork",
                 "GOPEN:/dev/null"});
    ASSERT_TRUE(socat.WaitForStderr("listening on"));
    auto connector = std::make_shared<NamePipeClientFix::NamedPipeConnector>(
        std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(io_, Socket()));
    NamedPipeClientAllocator allocator(
        connector, std::make_shared<BgTaskNamedPipeClientValidator>(
                       std::make_shared<FamilyNameValidator>(BinaryDir()), Self()));
    try {
        (void)Await(allocator.Connect());
        FAIL() << "talked to socat";
    } catch (const plat::UnauthorizedAccessException& refused) {
        EXPECT_EQ(refused.Message().rfind(std::string(BgTaskNamedPipeClientValidator::kSpoofing), 0), 0U)
            << refused.Message();
        EXPECT_NE(refused.Message().find("socat"), std::string::npos) << refused.Message();
    }
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Impl
