// The six SMS callback families: what the core emits on its own thread reaches the program's
// function on the UI thread after the emission returned; a missing message or conversation
// arrives as none, a vector, error code or completion handle never does.

#include <gtest/gtest.h>

#include <functional>

#include "CallbackTestSupport.h"
#include "CoreSwigUwp/common/Common.h"
#include "CoreSwigUwp/sms_model/Callbacks.h"
#include "SmsModelTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

namespace smsrows = sms::rows;
using MessagePtr = std::shared_ptr<sms::SmsMessage>;
using ConversationPtr = std::shared_ptr<sms::SmsConversation>;
using MessagesPtr = std::shared_ptr<sms::SmsMessageVector>;
using ConversationsPtr = std::shared_ptr<sms::SmsConversationVector>;
using ErrorPtr = std::shared_ptr<common::error_code>;
using CompletionPtr = std::shared_ptr<sms::SmsConversationsCompletion>;

class SmsCallbacks : public SmsModelTest {
protected:
    // Connects `handler` to a new signal of `family`, emits through `emit(signal)` on the
    // core's thread, and expects the handler to run once, on this (the UI) thread, only when
    // the UI dispatcher is drained.
    template <class SignalT, class Handler>
    void ExpectPostedDelivery(std::string_view family, Handler handler,
                              const std::function<void(void*)>& emit) {
        SCOPED_TRACE(std::string(family));
        SignalT signal(core::NewSignal(family), true);
        int calls = 0;
        std::thread::id thread;
        (void)signal.connect([&](auto... args) {
            ++calls;
            thread = std::this_thread::get_id();
            handler(std::move(args)...);
        });
        core::RunOnCoreThread([&] { emit(signal.CPtr()); });
        EXPECT_EQ(calls, 0) << "the emission does not wait for the UI thread";
        ui->Drain();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(thread, std::this_thread::get_id());
    }

    ScopedMainDispatcher ui;
};

TEST_F(SmsCallbacks, EveryFamilyPostsToTheUiThreadWithItsValues) {
    auto message = std::make_shared<sms::SmsMessage>();
    message->handle(Text("h-1"));
    auto conversation = std::make_shared<sms::SmsConversation>();
    conversation->id(Text("c-1"));
    sms::SmsMessageVector messages;
    messages.Add(message);
    sms::SmsConversationVector conversations;
    conversations.Add(conversation);
    const auto error = common::Common::GlobalCategory()->error_code(20008);
    int completionToken = 0;

    for (void* model : {static_cast<void*>(message.get()), static_cast<void*>(nullptr)}) {
        const bool none = model == nullptr;
        void* messageHandle = none ? nullptr : message->CPtr();
        void* conversationHandle = none ? nullptr : conversation->CPtr();
        void* messagesHandle = none ? nullptr : messages.CPtr();
        void* conversationsHandle = none ? nullptr : conversations.CPtr();
        void* errorHandle = none ? nullptr : error.CPtr();
        void* completion = none ? nullptr : &completionToken;

        ExpectPostedDelivery<sms::SignalSmsMessageCallback>(
            "SmsMessageCallback",
            [&](MessagePtr got) {
                if (none) {
                    EXPECT_EQ(got, nullptr);
                } else {
                    ASSERT_NE(got, nullptr);
                    EXPECT_TRUE(got->OwnsNative());
                    EXPECT_EQ(got->handle(), Text("h-1"));
                }
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsMessageCallback_call>(s, messageHandle);
            });
        ExpectPostedDelivery<sms::SignalSmsMessagesCallback>(
            "SmsMessagesCallback",
            [&](MessagesPtr got, ErrorPtr ec) {
                ASSERT_NE(got, nullptr);
                ASSERT_NE(ec, nullptr);
                if (!none) {
                    EXPECT_EQ(got->Count(), 1);
                    EXPECT_EQ(got->get(0)->handle(), Text("h-1"));
                    EXPECT_EQ(ec->value(), 20008);
                }
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsMessagesCallback_call>(s, messagesHandle,
                                                                                errorHandle);
            });
        ExpectPostedDelivery<sms::SignalSmsMessageWithErrorCodeCallback>(
            "SmsMessageWithErrorCodeCallback",
            [&](MessagePtr got, ErrorPtr ec) {
                EXPECT_EQ(got == nullptr, none);
                EXPECT_NE(ec, nullptr);
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsMessageWithErrorCodeCallback_call>(
                    s, messageHandle, errorHandle);
            });
        ExpectPostedDelivery<sms::SignalSmsConversationCallback>(
            "SmsConversationCallback",
            [&](ConversationPtr got, ErrorPtr ec) {
                EXPECT_EQ(got == nullptr, none);
                if (!none) {
                    EXPECT_EQ(got->id(), Text("c-1"));
                }
                EXPECT_NE(ec, nullptr);
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsConversationCallback_call>(
                    s, conversationHandle, errorHandle);
            });
        ExpectPostedDelivery<sms::SignalSmsConversationsCallback>(
            "SmsConversationsCallback",
            [&](ConversationsPtr got, ErrorPtr ec) {
                ASSERT_NE(got, nullptr);
                EXPECT_NE(ec, nullptr);
                if (none) {
                    EXPECT_EQ(got->CPtr(), nullptr);
                } else {
                    EXPECT_EQ(got->Count(), 1);
                }
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsConversationsCallback_call>(
                    s, conversationsHandle, errorHandle);
            });
        ExpectPostedDelivery<sms::SignalSmsConversationsRequestCallback>(
            "SmsConversationsRequestCallback",
            [&](std::int32_t first, std::int32_t second, CompletionPtr handle) {
                EXPECT_EQ(first, 3);
                EXPECT_EQ(second, -4);
                ASSERT_NE(handle, nullptr);
                EXPECT_EQ(handle->CPtr(), completion);
            },
            [&](void* s) {
                sms_modelPINVOKE::Call<smsrows::SignalSmsConversationsRequestCallback_call>(
                    s, 3, -4, completion);
            });
    }
}

TEST_F(SmsCallbacks, AProgramFunctionHandedToTheCoreIsPinnedUntilTheCoreLetsGo) {
    auto received = std::make_shared<std::vector<Text>>();
    auto native = sms::SmsMessageCallback::makeNative(sms::SmsMessageCallback::FromFunction(
        [received](MessagePtr message) { received->push_back(message->handle()); }));
    sms::SmsMessage message;
    message.handle(Text("kept"));
    core::RunOnCoreThread([&] {
        sms_modelPINVOKE::Call<smsrows::SmsMessageCallback_call>(native->CPtr(), message.CPtr());
    });
    native.reset();  // the posted call keeps what it needs
    ui->Drain();
    EXPECT_EQ(*received, std::vector<Text>{Text("kept")});
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
