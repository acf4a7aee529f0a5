// A small program at either end of the app's request/response app service, over the
// Unix-socket transport:
//
//   appservice_demo serve         provides "brindlewave.Linkdeck.pipeappservice" and answers
//                                 each request with its message plus "from": "serve", until
//                                 SIGINT or SIGTERM
//   appservice_demo call <text>   opens that service, sends {"text": <text>}, answers each
//                                 request the server sends meanwhile with its own message
//                                 (none when <text> is "wait"), prints the result as
//                                 "result: <json>", closes and ends
//
// Both trust only the app's own family name, which a peer has when it runs a program from
// this program's directory. The sockets live under $XDG_RUNTIME_DIR.

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServiceCreator.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "plat/EventLoop.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace {

using namespace Brindlewave;
using namespace std::chrono_literals;
using plat::appmodel::AppServiceConnectionStatus;
using plat::appmodel::UnixAppServiceTransport;

constexpr auto kServiceName = "brindlewave.Linkdeck.pipeappservice";
// How long a call waits for its result.
constexpr auto kCallTimeout = 30s;

// Blocks the stop signals in every thread and hands them to one waiting thread, which asks
// the UI loop to finish.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    std::thread WatchFor(plat::EventLoop& loop) {
        return std::thread([this, &loop] {
            int received = 0;
            sigwait(&signals_, &received);
            (void)loop.ShutdownGracefully();
        });
    }
    void Release(std::thread& watcher) {
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    }

private:
    sigset_t signals_{};
};

// The app-service components, over the given transport.
class AppServiceInstaller final : public plat::ioc::IInstaller {
public:
    explicit AppServiceInstaller(std::shared_ptr<UnixAppServiceTransport> transport)
        : transport_(std::move(transport)) {}

    void Install(plat::ioc::Container& container) override {
        using plat::ioc::Component;
        container.Register(
            Component<UnixAppServiceTransport>()
                .For<plat::appmodel::IAppServiceConnectionFactory>()
                .UsingFactory([transport = transport_](plat::ioc::Resolver&) { return transport; }),
            Component<AppService::SafeAppServiceConnection>().LifestyleTransient(),
            Component<AppService::AppServicePipe>().For<AppService::IAppServicePipe>(),
            Component<Background::BackgroundTaskKeeper>(),
            Component<AppService::AppServiceConsumer>(), Component<AppService::AppServiceCreator>(),
            Component<AppService::AppServiceConsumerRouter>());
    }

private:
    std::shared_ptr<UnixAppServiceTransport> transport_;
};

plat::ValueSet With(plat::ValueSet message, std::string key, plat::Value value) {
    message.Insert(std::move(key), std::move(value));
    return message;
}

// The process's composition: the I/O thread, the transport, the container and the protocol
// over the service's pipe. Built and torn down on the UI thread.
struct Composition {
    std::shared_ptr<plat::net::IoService> io = plat::net::IoService::Start("appservice-io");
    std::shared_ptr<UnixAppServiceTransport> transport;
    std::shared_ptr<Ipc::AsyncIpcPipe> protocol;

    explicit Composition(const std::filesystem::path& runtimeDirectory) {
        const auto binaryDirectory = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        transport = UnixAppServiceTransport::Create(
            {runtimeDirectory, std::string(plat::appmodel::PackageFamilyName()), binaryDirectory, io});
        DI::ClassContainer::Register({std::make_shared<AppServiceInstaller>(transport)});
        protocol = std::make_shared<Ipc::AsyncIpcPipe>(
            DI::ClassContainer::Resolve<AppService::IAppServicePipe>(), Ipc::AsyncIpcMessageCoder{},
            std::make_shared<Tasks::PendingTasksStore>());
    }
    ~Composition() {
        protocol->Dispose();
        DI::ClassContainer::Resolve<AppService::IAppServicePipe>()->ReleaseConnection();
        transport->Close();
        DI::ClassContainer::Unregister();
    }
};

int Serve(const std::filesystem::path& runtimeDirectory) {
    StopSignals stopSignals;
    auto ui = plat::EventLoop::OnCurrentThread("UI");
    auto watcher = stopSignals.WatchFor(*ui);
    std::unique_ptr<Composition> composition;
    int exitCode = 0;
    ui->Post([&] {
        try {
            composition = std::make_unique<Composition>(runtimeDirectory);
            (void)composition->protocol->MessageReceived().Add(
                [](const plat::ValueSet& message, const Ipc::Respond& respond) {
                    (void)respond(With(message, "from", "serve"));
                });
            auto consumer = DI::ClassContainer::Resolve<AppService::AppServiceConsumer>();
            auto router = DI::ClassContainer::Resolve<AppService::AppServiceConsumerRouter>();
            router->Register(
                kServiceName, std::string(plat::appmodel::PackageFamilyName()), [consumer](auto instance, auto details) {
                    consumer->ConsumeAppService(std::move(instance), std::move(details));
                });
            composition->transport->Provide(kServiceName, [router](auto instance) {
                router->HandleAppServiceActivation(
                    instance,
                    std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                        instance->TriggerDetails()));
            });
            std::cout << "serving " << composition->transport->SocketPath(kServiceName).string()
                      << std::endl;
        } catch (...) {
            std::cerr << "appservice_demo: "
                      << Errors::ExceptionUtils::ToStringNoStack(std::current_exception());
            exitCode = 1;
            (void)ui->ShutdownGracefully();
        }
    });
    ui->Run();
    composition.reset();
    stopSignals.Release(watcher);
    return exitCode;
}

plat::Task<int> Call(std::string text, std::shared_ptr<Composition> composition) {
    // "wait" leaves the server's requests unanswered, for a server that must see them pending.
    const bool answers = text != "wait";
    (void)composition->protocol->MessageReceived().Add(
        [answers](const plat::ValueSet& message, const Ipc::Respond& respond) {
            if (answers) {
                (void)respond(message);
            }
        });
    auto creator = DI::ClassContainer::Resolve<AppService::AppServiceCreator>();
    const auto status = co_await creator->CreateAppService(kServiceName, std::string(plat::appmodel::PackageFamilyName()));
    if (status != AppServiceConnectionStatus::Success) {
        std::cerr << "appservice_demo: open status=" << plat::appmodel::ToString(status) << "\n";
        co_return 2;
    }
    plat::ValueSet request;
    request.Insert("text", text);
    const auto result = co_await Tasks::TaskCancellationExtensions::TimeoutAfter(
        composition->protocol->SendMessageWithResult(std::move(request)), kCallTimeout);
    std::cout << "result: " << result.ToJsonString() << std::endl;
    creator->ReleaseAppService();
    co_return 0;
}

// Records the call's outcome and ends the UI loop (both outlive the call: RunCall waits).
plat::FireAndForget Finish(plat::Task<int> call, int& exitCode, plat::EventLoop& ui) {
    try {
        exitCode = co_await call;
    } catch (...) {
        std::cerr << "appservice_demo: "
                  << Errors::ExceptionUtils::ToStringNoStack(std::current_exception());
        exitCode = 1;
    }
    (void)ui.ShutdownGracefully();
}

int RunCall(const std::filesystem::path& runtimeDirectory, std::string text) {
    auto ui = plat::EventLoop::OnCurrentThread("UI");
    std::shared_ptr<Composition> composition;
    int exitCode = 1;
    ui->Post([&] {
        try {
            composition = std::make_shared<Composition>(runtimeDirectory);
        } catch (...) {
            std::cerr << "appservice_demo: "
                      << Errors::ExceptionUtils::ToStringNoStack(std::current_exception());
            (void)ui->ShutdownGracefully();
            return;
        }
        Finish(Call(std::move(text), composition), exitCode, *ui);
    });
    ui->Run();
    composition.reset();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "serve" && !(command == "call" && argc == 3)) {
        std::cerr << "usage: appservice_demo serve | appservice_demo call <text>\n";
        return 64;
    }
    const auto runtimeDirectory = UnixAppServiceTransport::DefaultRuntimeDirectory();
    if (!runtimeDirectory) {
        std::cerr << "appservice_demo: XDG_RUNTIME_DIR is not set to an absolute path\n";
        return 1;
    }
    return command == "serve" ? Serve(*runtimeDirectory) : RunCall(*runtimeDirectory, argv[2]);
}
