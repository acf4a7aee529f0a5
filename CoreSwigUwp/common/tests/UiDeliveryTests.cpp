// Delivery on the UI thread: order, the handler read when the delivery runs, failures, and
// the borrowed error code that must outlive the core's call.

#include <gtest/gtest.h>

#include <stdexcept>

#include "CallbackTestSupport.h"
#include "Common/Testing/RecordingLogger.h"

namespace Brindlewave::Swig::testing {
namespace {

class UiDelivery : public BridgeTest {
protected:
    ScopedMainDispatcher ui;
};

TEST_F(UiDelivery, CallsOfOneCoreThreadReachTheHandlerInOrderOnTheUiThread) {
    auto log = std::make_shared<HandlerLog>();
    auto native =
        StringCallback::makeNative(StringCallback::FromFunction(Recording<StringCallback>(log)));
    core::RunOnCoreThread([&] {
        for (const char* text : {"one", "two", "three"}) {
            CommonPINVOKE::Invoke<rows::StringCallback_call>(native->CPtr(), text);
        }
    });
    EXPECT_EQ(log->Count(), 0u);
    EXPECT_EQ(ui->Drain(), 3u);
    std::vector<std::string> order;
    for (const auto& delivery : log->Deliveries()) {
        order.push_back(delivery.values[0]);
        EXPECT_EQ(delivery.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(UiDelivery, AQueuedCallReadsTheHandlerWhenItRuns) {
    auto first = std::make_shared<HandlerLog>();
    auto second = std::make_shared<HandlerLog>();
    auto handler = IntCallback::FromFunction(Recording<IntCallback>(first));
    auto native = IntCallback::makeNative(handler);
    OnCoreThread<rows::IntCallback_call>(native->CPtr(), 1);
    handler->set_del(std::make_shared<const IntCallback::Delegate>(Recording<IntCallback>(second)));
    ui->Drain();
    EXPECT_EQ(first->Count(), 0u);
    ASSERT_EQ(second->Count(), 1u);
    EXPECT_EQ(second->Deliveries()[0].values[0], "1");

    auto logger = std::make_shared<Brindlewave::Testing::RecordingLogger>();
    auto previous = UiCommon::Logger::SetLoggerImpl(logger);
    OnCoreThread<rows::IntCallback_call>(native->CPtr(), 2);
    handler->set_del(nullptr);  // removed after queuing: dropped, with a warning
    ui->Drain();
    UiCommon::Logger::SetLoggerImpl(previous);
    EXPECT_EQ(second->Count(), 1u);
    const auto lines = logger->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, UiCommon::level_enum::warn);
    EXPECT_NE(lines[0].line.find("IntCallback handler was removed"), std::string::npos);
}

TEST_F(UiDelivery, CallsFromTheUiThreadItselfAreQueuedBehindTheCurrentOne) {
    std::vector<std::string> order;
    std::shared_ptr<StringCallback> native;
    native = StringCallback::makeNative(StringCallback::FromFunction([&](Text text) {
        order.push_back(*text);
        if (*text == "outer") {
            CommonPINVOKE::Invoke<rows::StringCallback_call>(native->CPtr(), "inner");
            order.push_back("outer returned");
        }
    }));
    OnCoreThread<rows::StringCallback_call>(native->CPtr(), "outer");
    EXPECT_EQ(ui->Drain(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "outer returned", "inner"}));
    native.reset();
}

TEST_F(UiDelivery, AHandlerFailingOnTheUiThreadReachesExceptionOccurredEvent) {
    std::vector<std::pair<std::string, bool>> raised;
    auto token = Threading::MainThreadDispatcher::ExceptionOccurredEvent().Add(
        [&](const plat::UnhandledExceptionEventArgs& args) {
            raised.emplace_back(Errors::ExceptionUtils::Message(args.Exception()),
                                args.IsTerminating());
        });
    auto native = VoidCallback::makeNative(
        VoidCallback::FromFunction([] { throw std::runtime_error("handler failed"); }));
    OnCoreThread<rows::VoidCallback_call>(native->CPtr());  // returns: the core never sees it
    ui->Drain();
    Threading::MainThreadDispatcher::ExceptionOccurredEvent().Remove(token);
    EXPECT_EQ(raised, (std::vector<std::pair<std::string, bool>>{{"handler failed", true}}));
}

TEST_F(UiDelivery, TheConstReferenceFamilyDeliversACopyThatOutlivesTheCoresErrorCode) {
    std::shared_ptr<error_code> received;
    auto native = ErrorCodeConstRefCallback::makeNative(ErrorCodeConstRefCallback::FromFunction(
        [&](std::shared_ptr<error_code> code) { received = std::move(code); }));
    {
        Natives natives;  // the core's error code goes when its call has returned
        OnCoreThread<rows::ErrorCodeConstRefCallback_call>(native->CPtr(), natives.ErrorCode(8));
    }
    ui->Drain();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->OwnsNative());
    EXPECT_EQ(received->value(), 8);
}

TEST_F(UiDelivery, WithoutADispatcherTheCallIsDroppedAndTheCoresCallReturns) {
    auto logger = std::make_shared<Brindlewave::Testing::RecordingLogger>();
    auto previous = UiCommon::Logger::SetLoggerImpl(logger);
    Threading::MainThreadDispatcher::SetDispatcher(nullptr);
    auto log = std::make_shared<HandlerLog>();
    auto native = IntCallback::makeNative(IntCallback::FromFunction(Recording<IntCallback>(log)));
    OnCoreThread<rows::IntCallback_call>(native->CPtr(), 5);
    UiCommon::Logger::SetLoggerImpl(previous);
    EXPECT_EQ(log->Count(), 0u);
    ASSERT_EQ(logger->Texts().size(), 1u);
    EXPECT_NE(logger->Texts()[0].find("Ignoring action, dispatcher is null"), std::string::npos);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
