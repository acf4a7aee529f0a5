// The core's service base under a session: each request answered exactly once, from the
// core's thread, in the order the work finished; link loss answers what is pending, then
// reaches the program through dispatchOnDisconnected.

#include <gtest/gtest.h>

#include "BluetoothTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using bt::IBluetoothService;

class Sessions : public BluetoothTest {
protected:
    ~Sessions() override {
        CommonPINVOKE::Invoke<rows::delete_ErrorCodeCallback>(answers_.functionObject);
    }
    void TearDown() override {
        core::RunOnCoreThread([] {});  // what the core answered with is released
        BluetoothTest::TearDown();
    }

    // The answers the core gave, in order, each as "error_code(<value>)".
    std::vector<std::string> Answers(std::size_t count) {
        EXPECT_TRUE(answers_.log->WaitFor(count));
        std::vector<std::string> values;
        for (const auto& call : answers_.log->Calls()) {
            values.push_back(call.values[0]);
            EXPECT_EQ(call.thread, core::CoreThreadId());
        }
        return values;
    }
    void Connect(IBluetoothService& service) {
        BluetoothPINVOKE::Invoke<btrows::IBluetoothService_connect>(service.CPtr(), peer_.CPtr(),
                                                                    answers_.functionObject);
    }
    void Disconnect(IBluetoothService& service) {
        BluetoothPINVOKE::Invoke<btrows::IBluetoothService_disconnect>(service.CPtr(),
                                                                       answers_.functionObject);
    }
    void Request(IBluetoothService& service, std::int32_t result, bool untilLinkDrops = false) {
        core::ScriptedRequest(service.CPtr(), answers_.functionObject, result, untilLinkDrops);
    }

    core::Recorder answers_ = core::MakeRecorder("ErrorCodeCallback");
    const CMacAddress address_{std::uint64_t{0x00AA00BB00CC}};
    bt::BluetoothPeer peer_{&address_, Text("phone"), 0x5A020C, true};
};

TEST_F(Sessions, AnswerEachRequestOnceInTheOrderTheWorkFinished) {
    IBluetoothService service(core::NewScriptedSession(), true);
    Request(service, 7);  // not connected yet
    Disconnect(service);  // already disconnected
    Connect(service);
    ASSERT_EQ(Answers(3),
              (std::vector<std::string>{"error_code(20004)", "error_code(0)", "error_code(0)"}));
    Connect(service);
    Request(service, 7);
    Request(service, 8);
    Disconnect(service);
    EXPECT_EQ(Answers(7),
              (std::vector<std::string>{"error_code(20004)", "error_code(0)", "error_code(0)",
                                        "error_code(20001)", "error_code(7)", "error_code(8)",
                                        "error_code(0)"}));
}

TEST_F(Sessions, AFailedLinkLeavesTheSessionDisconnected) {
    IBluetoothService service(core::NewScriptedSession(20003), true);
    Connect(service);
    ASSERT_EQ(Answers(1), std::vector<std::string>{"error_code(20003)"});
    Request(service, 1);
    EXPECT_EQ(Answers(2).back(), "error_code(20004)");
}

TEST_F(Sessions, LinkLossAnswersThePendingThenDispatchesTheDisconnection) {
    ScopedMainDispatcher ui;
    IBluetoothService service(core::NewScriptedSession(), true);
    auto disconnections = std::make_shared<Arrivals<std::int32_t>>();
    (void)service.onDisconnected()->connect(
        [disconnections](std::shared_ptr<error_code> ec) { disconnections->Add(ec->value()); });
    Connect(service);
    ASSERT_EQ(Answers(1), std::vector<std::string>{"error_code(0)"});
    Request(service, 9, true);
    core::DropScriptedLink(service.CPtr());
    EXPECT_EQ(Answers(2).back(), "error_code(20005)");
    core::RunOnCoreThread([] {});  // the dispatch follows the answers on the core's thread
    ui->Drain();
    EXPECT_EQ(disconnections->Values(), std::vector<std::int32_t>{20005});

    // Connected again, the core's own forceDisconnect drops the link and answers 0.
    Connect(service);
    EXPECT_EQ(Answers(3).back(), "error_code(0)");
    BluetoothPINVOKE::Invoke<btrows::IBluetoothService_forceDisconnect>(service.CPtr(),
                                                                        answers_.functionObject);
    EXPECT_EQ(Answers(4).back(), "error_code(0)");
    Request(service, 1);
    EXPECT_EQ(Answers(5).back(), "error_code(20004)");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
