// Requests from another app over the in-memory app-service bus, end to end: the other app's
// client connection, the provider's end bound to the app-service pipe, the handler and the
// page's delegator on a UI loop.

#include <gtest/gtest.h>

#include "AppServiceTestSupport.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"
#include "Support/FakeLocalStorage.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {
namespace {

using namespace Brindlewave::AppService::Testing;
using LinkdeckPwa::ExternalAppCommunication::ExternalAppServiceRequestHandler;

class Services final : public Brindlewave::Factory::IClassFactory {
public:
    std::shared_ptr<Disk::UserSelectedDownloadsFolderPathProvider> downloads =
        std::make_shared<Disk::UserSelectedDownloadsFolderPathProvider>(
            std::make_shared<Testing::FakeLocalStorage>());
    std::shared_ptr<ExternalAppServiceRequestHandler> handler =
        std::make_shared<ExternalAppServiceRequestHandler>();

protected:
    std::any ResolveService(const plat::ioc::ServiceId& service, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        if (service == plat::ioc::ServiceId::Of<Disk::UserSelectedDownloadsFolderPathProvider>())
            return downloads;
        if (service == plat::ioc::ServiceId::Of<ExternalAppServiceRequestHandler>()) return handler;
        throw plat::InvalidOperationException("not registered");
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void*) override {}
};

plat::ValueSet Texts(std::initializer_list<std::pair<const char*, const char*>> entries) {
    plat::ValueSet set;
    for (const auto& [key, value] : entries) set.Insert(key, plat::Value(std::string(value)));
    return set;
}

TEST(ExternalAppOverTheBusTest, AnotherAppHandshakesSendsANoteAndAnswersThePage) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    BusWithProvider net;
    UiLoop ui;
    const auto pipe = std::make_shared<Brindlewave::AppService::AppServicePipe>(
        std::make_shared<ConnectionFactory>());
    const auto services = std::make_shared<Services>();
    auto [otherApp, activation] = net.Connect("Contoso.Notes_trusted");
    pipe->AssociateConnection(activation.details->AppServiceConnection());
    services->handler->Init(services, pipe, "7");
    const auto delegator = ui.Run([&] {
        auto made = ExternalAppServiceDelegator::Create();
        made->Init(services, pipe);
        return made;
    });

    const auto handshake = Await(otherApp->SendMessageAsync(Texts({{"Command", "Handshake"}})));
    EXPECT_EQ(handshake.Status, plat::appmodel::AppServiceResponseStatus::Success);
    EXPECT_EQ(handshake.Message, Texts({{"Status", "Success"}, {"Version", "7"}}));
    const auto numeric = Await(
        otherApp->SendMessageAsync(Set("Command", plat::Value(static_cast<std::int32_t>(3)))));
    EXPECT_EQ(numeric.Message, Texts({{"Error", "UnknownAction"}}));

    auto note = otherApp->SendMessageAsync(Texts({{"Command", "SendNote"}, {"Note", "call mum"}}));
    // The request is queued on the UI thread once the pipe's thread handed it over.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!Logged(*log, Brindlewave::UiCommon::level_enum::debug,
                   "App is not ready, adding message to pending queue") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(note.IsCompleted());
    const auto pending = ui.Run([&] {
        (void)delegator->AppServiceRequestReceived.Add([](std::shared_ptr<RequestWrapper>) {});
        return delegator->DequeuePendingAppServiceRequests();
    });
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending[0]->GetMessage()->Get(std::string("Note")),
              plat::Value(std::string("call mum")));
    EXPECT_TRUE(Await(pending[0]->SendResponse(
        std::make_shared<ObjectDictionary>(Texts({{"Status", "Success"}})))));
    EXPECT_EQ(Await(note).Message, Texts({{"Status", "Success"}}));

    (void)otherApp->AddRequestReceived(
        [](const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args) {
            (void)args->Request()->SendResponseAsync(Texts({{"Reply", "pong"}}));
        });
    const auto answer = Await(ui.Run([&] {
        return delegator->SendMessage(std::make_shared<ObjectDictionary>(Texts({{"Ping", "1"}})));
    }));
    EXPECT_EQ(answer->Get(std::string("Reply")), plat::Value(std::string("pong")));
    pipe->ReleaseConnection();
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
