// The five contacts callback families: what the core emits on its own thread reaches the
// program's function on the UI thread after the emission returned; a missing contact or entry
// arrives as none, a vector or error code never does; ContactChange and the history integer
// pass as their values.

#include <gtest/gtest.h>

#include <functional>

#include "CallbackTestSupport.h"
#include "ContactsModelTestSupport.h"
#include "CoreSwigUwp/common/Common.h"
#include "CoreSwigUwp/contacts_model/Callbacks.h"

namespace Brindlewave::Swig::testing {
namespace {

namespace crows = contacts::rows;
using ErrorPtr = std::shared_ptr<common::error_code>;

// Runs each family through one helper, which connects a counting handler, emits on the core's
// thread and then drains the UI queue by hand. The test thread plays the UI thread.
class ContactCallbacks : public ContactsModelTest {
protected:
    // `emit` receives the raw signal handle and calls the family's own row, while `handler` checks
    // the arguments. The helper itself knows neither, so families with different signatures share
    // it.
    template <class SignalT, class Handler>
    void ExpectPostedDelivery(std::string_view family, Handler handler,
                              const std::function<void(void*)>& emit) {
        SCOPED_TRACE(std::string(family));
        // `family` names the signal the core creates and must fit SignalT; `true` hands the new
        // signal to this proxy.
        SignalT signal(core::NewSignal(family), true);
        int calls = 0;
        // A default id stands for no thread, so the last comparison also fails when the handler
        // never ran.
        std::thread::id thread;
        (void)signal.connect([&](auto... args) {
            ++calls;
            thread = std::this_thread::get_id();
            handler(std::move(args)...);
        });
        core::RunOnCoreThread([&] { emit(signal.CPtr()); });
        // Read before Drain: a handler called directly during the emission would already have made
        // this 1.
        EXPECT_EQ(calls, 0) << "the emission does not wait for the UI thread";
        ui->Drain();
        EXPECT_EQ(calls, 1);
        // Drain runs the posted work on the thread that calls it, so the handler must have seen
        // this thread's id and not the core thread's.
        EXPECT_EQ(thread, std::this_thread::get_id());
    }

    ScopedMainDispatcher ui;
};

TEST_F(ContactCallbacks, EveryFamilyPostsToTheUiThreadWithItsValues) {
    auto contact = std::make_shared<contacts::Contact>();
    contact->handle(Text("1.vcf"));
    auto entry = std::make_shared<contacts::ContactEntry>();
    entry->handle(Text("1.vcf"));
    contacts::ContactVector contactsVector;
    contactsVector.Add(contact);
    contacts::ContactEntryVector entries;
    entries.Add(entry);
    contacts::CallHistoryRecordVector calls;
    // The record keeps its empty fields, since only the number of records is checked later.
    calls.Add(std::make_shared<contacts::CallHistoryRecord>());
    const auto error = common::Common::GlobalCategory()->error_code(20008);

    // The second pass emits null for every handle, the error code included. The contact and the
    // entry must then arrive as none, while vectors and error codes must still arrive as proxies.
    // Each pass makes six deliveries, as the changed callback runs twice, so the test makes
    // twelve.
    for (const bool none : {false, true}) {
        SCOPED_TRACE(none ? "null handles" : "objects");
        // These are raw handles borrowed from the locals above, which have to stay alive through
        // the emissions.
        void* contactHandle = none ? nullptr : contact->CPtr();
        void* entryHandle = none ? nullptr : entry->CPtr();
        void* contactsHandle = none ? nullptr : contactsVector.CPtr();
        void* entriesHandle = none ? nullptr : entries.CPtr();
        void* callsHandle = none ? nullptr : calls.CPtr();
        void* errorHandle = none ? nullptr : error.CPtr();

        ExpectPostedDelivery<contacts::SignalContactCallback>(
            "ContactCallback",
            [&](std::shared_ptr<contacts::Contact> got, ErrorPtr ec) {
                // One comparison serves both passes: a proxy is expected with objects, none with
                // null handles.
                EXPECT_EQ(got == nullptr, none);
                if (!none) {
                    // The received proxy must own its handle and not lean on the sender's
                    // `contact`.
                    EXPECT_TRUE(got->OwnsNative());
                    EXPECT_EQ(got->handle(), Text("1.vcf"));
                    EXPECT_EQ(ec->value(), 20008);
                }
                EXPECT_NE(ec, nullptr);
            },
            [&](void* s) {
                contacts_modelPINVOKE::Call<crows::SignalContactCallback_call>(s, contactHandle,
                                                                              errorHandle);
            });
        ExpectPostedDelivery<contacts::SignalContactVectorCallback>(
            "ContactVectorCallback",
            [&](std::shared_ptr<contacts::ContactVector> got, ErrorPtr ec) {
                // A failed ASSERT returns from this lambda only, which avoids the dereference
                // below; the helper's checks of call count and thread still run.
                ASSERT_NE(got, nullptr);
                EXPECT_NE(ec, nullptr);
                if (!none) {
                    EXPECT_EQ(got->Count(), 1);
                    // Reads the element back through the delivered vector, so its contents and not
                    // just its length must have come across.
                    EXPECT_EQ(got->get(0)->handle(), Text("1.vcf"));
                }
            },
            [&](void* s) {
                contacts_modelPINVOKE::Call<crows::SignalContactVectorCallback_call>(
                    s, contactsHandle, errorHandle);
            });
        ExpectPostedDelivery<contacts::SignalContactEntryVectorCallback>(
            "ContactEntryVectorCallback",
            [&](std::shared_ptr<contacts::ContactEntryVector> got, ErrorPtr ec) {
                ASSERT_NE(got, nullptr);
                EXPECT_NE(ec, nullptr);
                if (!none) {
                    EXPECT_EQ(got->Count(), 1);
                }
            },
            [&](void* s) {
                contacts_modelPINVOKE::Call<crows::SignalContactEntryVectorCallback_call>(
                    s, entriesHandle, errorHandle);
            });
        // 2 is CONTACTCHANGE_REMOVED and 7 has no enumerator. Both must arrive with their number
        // unchanged, so a conversion that rejected or clamped unknown values would fail here.
        for (const std::int32_t change : {2, 7}) {
            ExpectPostedDelivery<contacts::SignalContactChangedCallback>(
                "ContactChangedCallback",
                [&](std::shared_ptr<contacts::ContactEntry> got, contacts::ContactChange how) {
                    EXPECT_EQ(got == nullptr, none);
                    EXPECT_EQ(static_cast<std::int32_t>(how), change);
                    if (change == 2) {
                        EXPECT_EQ(how, contacts::ContactChange::CONTACTCHANGE_REMOVED);
                    }
                },
                [&](void* s) {
                    contacts_modelPINVOKE::Call<crows::SignalContactChangedCallback_call>(
                        s, entryHandle, change);
                });
        }
        ExpectPostedDelivery<contacts::SignalCallHistoryRecordVectorCallback>(
            "CallHistoryRecordVectorCallback",
            [&](std::shared_ptr<contacts::CallHistoryRecordVector> got, std::int32_t count,
                ErrorPtr ec) {
                ASSERT_NE(got, nullptr);
                EXPECT_NE(ec, nullptr);
                // A negative number that differs from the vector's length of 1 shows that the
                // integer is passed on with its sign and is not derived from the records.
                EXPECT_EQ(count, -3);
                if (!none) {
                    EXPECT_EQ(got->Count(), 1);
                }
            },
            [&](void* s) {
                // The integer goes between the records and the error code, the same order in which
                // the handler takes them.
                contacts_modelPINVOKE::Call<crows::SignalCallHistoryRecordVectorCallback_call>(
                    s, callsHandle, -3, errorHandle);
            });
    }
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
