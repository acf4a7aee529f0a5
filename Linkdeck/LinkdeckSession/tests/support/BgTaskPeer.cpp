// A window-process stand-in for the pipe's two-process tests: sends one message through the
// background-task pipe's client end and the encrypting cipher, then exits.
//
//   session_bgtask_peer <data dir> <socket> <app binary dir> <host executable> <key> <value>
//
// The message is {<key>: <value>, "count": Int64 5}. Prints "sent" or the failure on standard
// error; exits 0 when sent.

#include <cstdio>
#include <exception>
#include <memory>

#include "Common/Ipc/UnixSocketConnector.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "SessionTestSupport.h"
#include "plat/net/IoService.h"
#include "plat/security/KeyFileDataProtection.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s data socket bindir host key value\n", argv[0]);
        return 2;
    }
    using namespace LinkdeckSession::Ipc::Impl;
    using plat::ioc::Component;
    try {
        plat::security::ScopedDefaultDataProtection protection(
            plat::security::KeyFileDataProtection::InDataDir(argv[1]));
        auto io = plat::net::IoService::Start("peer-io");
        const std::filesystem::path socket = argv[2];
        auto validator = std::make_shared<BgTaskNamedPipeClientValidator>(
            std::make_shared<FamilyNameValidator>(argv[3]), argv[4]);
        auto factory = std::make_shared<LinkdeckSession::Testing::ContainerFactory>();
        factory->container.Register(
            Component<LinkdeckSession::Cipher::EncryptingCipher>().For<Brindlewave::Cipher::ICipher>(),
            Component<JsonIpcSerialization>().For<Brindlewave::Ipc::IIpcSerialization>(),
            Component<NamedPipeClientAllocator>()
                .For<Brindlewave::Ipc::IIpcStreamConnector>()
                .LifestyleTransient()
                .UsingFactory([io, socket, validator](plat::ioc::Resolver&) {
                    auto connector = std::make_shared<NamePipeClientFix::NamedPipeConnector>(
                        std::make_shared<Brindlewave::Ipc::UnixSocketConnector>(io, socket));
                    return std::make_shared<NamedPipeClientAllocator>(connector, validator);
                }));
        plat::ValueSet message;
        message.Insert(argv[5], std::string(argv[6]));
        message.Insert("count", std::int64_t{5});
        LinkdeckSession::Ipc::Logic::StreamIpcClient client(factory);
        client.SendMessage(std::move(message)).Get();
        std::fprintf(stderr, "sent\n");
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "failed: %s\n", failure.what());
        return 1;
    }
}
