#include <gtest/gtest.h>

#include <any>
#include <mutex>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"
#include "Support/DiskFiles.h"
#include "Support/FakeLocalStorage.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCombinators.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {
namespace {

using LinkdeckPwa::ExternalAppCommunication::ExternalAppServiceRequestHandler;

// The other app's end: each message it sends is handed to the app with a recorder of the
// answer; what the app sends is answered with a fixed set.
class OtherAppPipe final : public Brindlewave::Ipc::IIpcConnectableDuplexPipe {
public:
    // Delivers `message` as a request; the task completes with the app's answer.
    plat::Task<plat::ValueSet> Request(plat::ValueSet message) {
        plat::TaskCompletionSource<plat::ValueSet> answer;
        Brindlewave::Ipc::Respond respond = [answer](plat::ValueSet set) {
            if (!answer.TrySetResult(std::move(set)))
                throw plat::InvalidOperationException("answered twice");
            return plat::CompletedTask();
        };
        received_.Raise(message, respond);
        return answer.GetTask();
    }

    plat::Task<void> SendMessage(plat::ValueSet) override { return plat::CompletedTask(); }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        sent.push_back(message);
        plat::ValueSet answer;
        answer.Insert("Status", plat::Value(std::string("Success")));
        answer.Insert("Echo", plat::Value(static_cast<std::int32_t>(message.Size())));
        return plat::FromResult(answer);
    }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return states_; }
    bool IsConnected() const override { return true; }

    std::vector<plat::ValueSet> sent;

private:
    MessageReceivedEvent received_;
    ConnectionStateChangedEvent states_;
};

class Factory final : public Brindlewave::Factory::IClassFactory {
public:
    std::shared_ptr<Disk::UserSelectedDownloadsFolderPathProvider> downloads;
    std::shared_ptr<ExternalAppServiceRequestHandler> handler;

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

plat::ValueSet Command(plat::Value command) {
    plat::ValueSet set;
    set.Insert("Command", std::move(command));
    return set;
}

plat::ValueSet Texts(std::initializer_list<std::pair<const char*, const char*>> entries) {
    plat::ValueSet set;
    for (const auto& [key, value] : entries) set.Insert(key, plat::Value(std::string(value)));
    return set;
}

class ExternalAppRequestTest : public ::testing::Test {
protected:
    ExternalAppRequestTest() {
        factory_->downloads =
            std::make_shared<Disk::UserSelectedDownloadsFolderPathProvider>(storage_);
        factory_->handler = std::make_shared<ExternalAppServiceRequestHandler>();
        factory_->handler->Init(factory_, pipe_, "3.1");
        delegator_->Init(factory_, pipe_);
    }

    // The answer, once the UI loop has run what the request posted.
    plat::ValueSet Answer(plat::Task<plat::ValueSet> answer) {
        (void)loop_->RunUntilIdle();
        return Testing::Await(std::move(answer));
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope onUi_{loop_};
    std::shared_ptr<Testing::FakeLocalStorage> storage_ =
        std::make_shared<Testing::FakeLocalStorage>();
    std::shared_ptr<OtherAppPipe> pipe_ = std::make_shared<OtherAppPipe>();
    std::shared_ptr<Factory> factory_ = std::make_shared<Factory>();
    std::shared_ptr<ExternalAppServiceDelegator> delegator_ = ExternalAppServiceDelegator::Create();
};

TEST_F(ExternalAppRequestTest, TheNativeSideAnswersWhatItKnows) {
    EXPECT_EQ(Answer(pipe_->Request(Command(plat::Value(std::string("Handshake"))))),
              Texts({{"Status", "Success"}, {"Version", "3.1"}}));
    EXPECT_EQ(Answer(pipe_->Request(Command(plat::Value(std::string("GetTargetFolder"))))),
              Texts({{"Status", "Fail"}, {"Error", "PathNotFound"}}));
    factory_->downloads->SetPath("");
    EXPECT_EQ(Answer(pipe_->Request(Command(plat::Value(std::string("GetTargetFolder"))))),
              Texts({{"Status", "Success"}, {"TargetFolderPath", ""}}));
    factory_->downloads->SetPath("/home/u/Phone files");
    EXPECT_EQ(Answer(pipe_->Request(Command(plat::Value(std::string("GetTargetFolder"))))),
              Texts({{"Status", "Success"}, {"TargetFolderPath", "/home/u/Phone files"}}));
    const auto lines = log_->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
        return l.is_private && l.pii.find("/home/u/Phone files") != std::string::npos;
    }));
    for (const auto& l : lines)
        EXPECT_TRUE(l.is_private || l.line.find("/home/u") == std::string::npos) << l.line;
}

TEST_F(ExternalAppRequestTest, AnythingElseIsAnUnknownAction) {
    for (auto command :
         {plat::Value(std::string("sendfiles")), plat::Value(std::string("SENDNOTE")),
          plat::Value(std::string("")), plat::Value(static_cast<std::int32_t>(7))}) {
        EXPECT_EQ(Answer(pipe_->Request(Command(command))), Texts({{"Error", "UnknownAction"}}));
    }
    EXPECT_EQ(Answer(pipe_->Request(Texts({{"Note", "no command"}}))),
              Texts({{"Error", "UnknownAction"}}));
}

TEST_F(ExternalAppRequestTest, ANoteBeforeThePageListensWaitsUntilThePageAnswersIt) {
    auto answer = pipe_->Request(Texts({{"Command", "SendNote"}, {"Note", "buy milk"}}));
    (void)loop_->RunUntilIdle();
    EXPECT_FALSE(answer.IsCompleted());
    const auto texts = log_->Texts();
    EXPECT_NE(
        std::find(texts.begin(), texts.end(),
                  "OnDelegatedRequestReceived() App is not ready, adding message to pending queue"),
        texts.end());

    std::vector<std::shared_ptr<RequestWrapper>> raised;
    (void)delegator_->AppServiceRequestReceived.Add(
        [&](std::shared_ptr<RequestWrapper> r) { raised.push_back(r); });
    const auto pending = delegator_->DequeuePendingAppServiceRequests();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_TRUE(delegator_->DequeuePendingAppServiceRequests().empty());
    EXPECT_EQ(pending[0]->GetMessage()->Get(std::string("Note")),
              plat::Value(std::string("buy milk")));
    auto reply = std::make_shared<ObjectDictionary>(Texts({{"Status", "Success"}}));
    EXPECT_TRUE(Testing::Await(pending[0]->SendResponse(reply)));
    EXPECT_EQ(Answer(answer), Texts({{"Status", "Success"}}));
    EXPECT_FALSE(Testing::Await(pending[0]->SendResponse(reply)));  // a second answer cannot go

    // Now listening: the next request is raised on the UI thread, not queued.
    auto files = pipe_->Request(Texts({{"Command", "SendFiles"}, {"TokenList", "a,b"}}));
    EXPECT_TRUE(raised.empty());
    (void)loop_->RunUntilIdle();
    ASSERT_EQ(raised.size(), 1U);
    EXPECT_TRUE(delegator_->DequeuePendingAppServiceRequests().empty());
}

TEST_F(ExternalAppRequestTest, WithoutTheDelegatorADelegatedCommandFails) {
    delegator_->Dispose();
    EXPECT_EQ(Answer(pipe_->Request(Texts({{"Command", "SendFiles"}}))),
              Texts({{"Status", "Fail"}, {"Error", "InternalError"}}));
}

TEST_F(ExternalAppRequestTest, ThePagesOwnMessageGetsTheOtherAppsAnswer) {
    auto sent =
        delegator_->SendMessage(std::make_shared<ObjectDictionary>(Texts({{"Command", "Ping"}})));
    (void)loop_->RunUntilIdle();
    const auto answer = Testing::Await(sent);
    EXPECT_EQ(answer->Get(std::string("Status")), plat::Value(std::string("Success")));
    EXPECT_EQ(answer->Get(std::string("Echo")), plat::Value(static_cast<std::int32_t>(1)));
    ASSERT_EQ(pipe_->sent.size(), 1U);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
