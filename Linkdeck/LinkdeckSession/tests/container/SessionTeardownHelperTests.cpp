#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/jsengine/ScriptClass.h>

#include "../SessionTestSupport.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckSession/WebObjects/SessionTeardownHelper.h"

namespace LinkdeckSession::WebObjects {
namespace {

using plat::jsengine::NativeObject;
using plat::jsengine::NativeObjectDictionary;
using Testing::Await;

// What the connectables were asked, in order, across objects.
struct CallLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    void Add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
};

class PlainObject {};

class SubscribableObject final : public CommonComponent::Subscribable {};

class ConnectableObject final : public LinkdeckBtPwa::IConnectableService,
                                public CommonComponent::Subscribable {
public:
    ConnectableObject(std::string name, std::shared_ptr<CallLog> log) : name_(std::move(name)), log_(std::move(log)) {}

    plat::Event<LinkdeckBtPwa::common::ProfileConnState>& ConnectionStateChanged() override { return changed_; }
    plat::Task<std::int32_t> SetOs(bool) override { co_return 0; }
    plat::Task<std::int32_t> Connect(std::string) override { co_return 0; }
    plat::Task<std::int32_t> Disconnect() override {
        log_->Add(name_ + ".Disconnect");
        if (failDisconnect) {
            throw plat::IOException("link gone");
        }
        return disconnect.GetTask();
    }
    plat::Task<std::int32_t> ForceDisconnect() override {
        log_->Add(name_ + ".ForceDisconnect");
        return plat::FromResult<std::int32_t>(0);
    }

    bool failDisconnect = false;
    plat::TaskCompletionSource<std::int32_t> disconnect;

private:
    std::string name_;
    std::shared_ptr<CallLog> log_;
    plat::Event<LinkdeckBtPwa::common::ProfileConnState> changed_;
};

void RegisterFakeClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = plat::jsengine::ClassRegistry::Instance();
        LinkdeckBtPwa::RegisterScriptClasses(registry);
        plat::jsengine::ScriptClass<PlainObject>(registry, "TeardownTests.PlainObject");
        plat::jsengine::ScriptClass<SubscribableObject>(registry, "TeardownTests.SubscribableObject")
            .Implements<CommonComponent::ISubscribable>();
        plat::jsengine::ScriptClass<ConnectableObject>(registry, "TeardownTests.ConnectableObject")
            .Implements<LinkdeckBtPwa::IConnectableService>();
    });
}

class SessionTeardownHelperTest : public ::testing::Test {
protected:
    SessionTeardownHelperTest() { RegisterFakeClasses(); }

    std::shared_ptr<ConnectableObject> AddConnectable(const std::string& name) {
        auto object = std::make_shared<ConnectableObject>(name, calls_);
        objects_.Insert(name, NativeObject::Of(object));
        // Each Disconnect completes at once unless the test holds it.
        object->disconnect.SetResult(0);
        return object;
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<CallLog> calls_ = std::make_shared<CallLog>();
    NativeObjectDictionary objects_;
};

TEST_F(SessionTeardownHelperTest, ObjectsOfNeitherKindAreLeftAloneAndUnlogged) {
    objects_.Insert("Plain", NativeObject::Of(std::make_shared<PlainObject>()));
    objects_.Insert("Unregistered", NativeObject::Of(std::make_shared<int>(3)));

    SessionTeardownHelper::DisableSubscribables(objects_);
    Await(SessionTeardownHelper::DisconnectConnectables(objects_));

    EXPECT_TRUE(log_->Texts().empty());
}

TEST_F(SessionTeardownHelperTest, SubscribablesAreSwitchedAndEachSwitchIsLogged) {
    auto subscribable = std::make_shared<SubscribableObject>();
    objects_.Insert("Sub", NativeObject::Of(subscribable));
    const auto connectable = AddConnectable("Conn");

    SessionTeardownHelper::DisableSubscribables(objects_);
    SessionTeardownHelper::DisableSubscribables(objects_);
    EXPECT_FALSE(subscribable->IsInvocable());
    EXPECT_FALSE(connectable->IsInvocable()) << "a connectable is subscribable through its interface";
    EXPECT_EQ(Testing::LinesContaining(*log_, "setting subs for: Sub to: False"), 2U);
    EXPECT_EQ(Testing::LinesContaining(*log_, "setting subs for: Conn to: False"), 2U);

    SessionTeardownHelper::EnableSubscribables(objects_);
    EXPECT_TRUE(subscribable->IsInvocable());
    EXPECT_EQ(Testing::LinesContaining(*log_, "setting subs for: Sub to: True"), 1U);
}

TEST_F(SessionTeardownHelperTest, ConnectablesAreForcedThenDisconnectedOneAfterAnother) {
    objects_.Insert("Sub", NativeObject::Of(std::make_shared<SubscribableObject>()));
    const auto first = std::make_shared<ConnectableObject>("A", calls_);
    objects_.Insert("A", NativeObject::Of(first));
    AddConnectable("B");

    const auto walk = SessionTeardownHelper::DisconnectConnectables(objects_);
    EXPECT_FALSE(walk.IsCompleted()) << "A's Disconnect is still pending";
    EXPECT_EQ(calls_->calls, (std::vector<std::string>{"A.ForceDisconnect", "A.Disconnect"}));

    first->disconnect.SetResult(0);
    Await(walk);
    EXPECT_EQ(calls_->calls, (std::vector<std::string>{"A.ForceDisconnect", "A.Disconnect",
                                                       "B.ForceDisconnect", "B.Disconnect"}));
    const auto texts = log_->Texts();
    const std::vector<std::string> expected = {"FORCE disconnecting : A", "disconnecting : A",
                                               "disconnected: A",         "FORCE disconnecting : B",
                                               "disconnecting : B",       "disconnected: B"};
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(texts[i].find(expected[i]), std::string::npos) << texts[i];
    }
}

TEST_F(SessionTeardownHelperTest, AFailureStopsTheWalkAndFaultsIt) {
    AddConnectable("A");
    AddConnectable("B")->failDisconnect = true;
    AddConnectable("C");

    const auto walk = SessionTeardownHelper::DisconnectConnectables(objects_);
    EXPECT_THROW(Await(walk), plat::IOException);
    EXPECT_EQ(calls_->calls, (std::vector<std::string>{"A.ForceDisconnect", "A.Disconnect",
                                                       "B.ForceDisconnect", "B.Disconnect"}));
    EXPECT_EQ(Testing::LinesContaining(*log_, "disconnected: B"), 0U);
}

}  // namespace
}  // namespace LinkdeckSession::WebObjects
