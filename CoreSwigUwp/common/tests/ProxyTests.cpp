// Ownership of proxies, their disposal, and the stand-in's registry catching misuse.

#include <latch>
#include <thread>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/BaseTypes.h"
#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/common/error_code.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

class Proxies : public BridgeTest {};

TEST_F(Proxies, TwoThreadsDisposingOneProxyDeleteItOnce) {
    // Every round races two Dispose calls on a new proxy, which gives the two compare-and-delete
    // paths twenty chances to overlap.
    for (int round = 0; round < 20; ++round) {
        const auto before = core::Counts("KVStore");
        KVStore store;
        // Neither thread passes the latch until both have arrived, so one Dispose can't be over
        // before the other thread has started.
        std::latch start(2);
        auto dispose = [&] {
            start.arrive_and_wait();
            store.Dispose();
        };
        std::thread a(dispose);
        std::thread b(dispose);
        a.join();
        b.join();
        // Counts are running totals, so the check is relative to the start of the round. A rise of
        // 0 would be a leak, and 2 a double delete.
        EXPECT_EQ(core::Counts("KVStore").deleted, before.deleted + 1);
        EXPECT_EQ(store.CPtr(), nullptr);
    }
}

TEST_F(Proxies, ABorrowedProxyNeverDeletes) {
    KVStore owner;
    owner.setIntAt("k", 5);
    const auto before = core::Counts("KVStore");
    {
        // The false flag makes this proxy a borrower. Dispose still clears its address, but the
        // object stays with owner, which reads 5 from it afterwards.
        KVStore borrowed(owner.CPtr(), false);
        EXPECT_EQ(borrowed.getIntAt("k"), 5u);
        borrowed.Dispose();
        EXPECT_EQ(borrowed.CPtr(), nullptr);
    }
    EXPECT_EQ(core::Counts("KVStore").deleted, before.deleted);
    EXPECT_EQ(owner.getIntAt("k"), 5u);
}

TEST_F(Proxies, MovingHandsTheObjectOverAndGetCPtrOfNullIsNull) {
    KVStore first;
    void* address = first.CPtr();
    KVStore second(std::move(first));
    EXPECT_EQ(first.CPtr(), nullptr);  // NOLINT(bugprone-use-after-move): the contract
    EXPECT_EQ(second.CPtr(), address);
    EXPECT_TRUE(second.OwnsNative());
    KVStore third;
    // By now third has an object of its own, so this covers assignment over a proxy in use, where
    // line-by-line construction above covered an empty one.
    third = std::move(second);
    EXPECT_EQ(third.CPtr(), address);
    EXPECT_EQ(ProxyBase::getCPtr(nullptr), nullptr);
}

TEST_F(Proxies, BaseTypesNeverReachTheCore) {
    int dummy = 0;
    core::ScopedCallLog calls;
    // The address of a local int poses as an owned native object. Any delete entry called for it
    // would show in the call log.
    noncopyable base(&dummy, true);
    boost_exception other(&dummy, true);
    base.Dispose();
    other.Dispose();
    EXPECT_EQ(base.CPtr(), nullptr);
    EXPECT_TRUE(calls.Take().empty());
}

TEST_F(Proxies, TheRegistryCatchesUseAfterDisposeAndAWrongLevelAddress) {
    core::ScopedMisuseRecorder misuse;
    KVStore store;
    void* stale = store.CPtr();
    store.Dispose();
    // The stale address goes straight to the entry, because the proxy's own address is null after
    // Dispose and couldn't show this misuse.
    EXPECT_EQ(CommonPINVOKE::Call<rows::KVStore_getIntAt__SWIG_1>(stale, "k"), 0u);
    EXPECT_FALSE(store.getBoolAt("k"));  // a disposed proxy passes null

    SwigErrorCategory category;
    // This address is registered under the derived type. The entry called next expects the base
    // type, so it is refused although the object is alive.
    void* own = SwigErrorCategory::getCPtr(&category);
    EXPECT_EQ(CommonPINVOKE::Call<rows::error_category_name>(own), nullptr);

    const auto reports = misuse.Reports();
    // The reports are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].entry, "KVStore_getIntAt__SWIG_1");
    EXPECT_EQ(reports[0].address, stale);
    EXPECT_EQ(reports[0].found, "nothing");
    EXPECT_EQ(reports[1].found, "a null address");
    EXPECT_EQ(reports[2].entry, "error_category_name");
    EXPECT_EQ(reports[2].expected, "error_category");
    EXPECT_EQ(reports[2].found, "SwigErrorCategory");
}

TEST_F(Proxies, CoreTrueOfAnyNonZeroValueReadsAsTrue) {
    // 256 matters because its low byte is zero: cutting the result down to eight bits would read
    // it as false.
    for (std::int32_t value : {1, 2, 256}) {
        core::ScopedTrueValue truth(value);
        KVStore store;
        store.setBoolAt("k", true);
        EXPECT_EQ(CommonPINVOKE::Call<rows::KVStore_getBoolAt__SWIG_1>(store.CPtr(), "k"), value);
        EXPECT_TRUE(store.getBoolAt("k"));
        EXPECT_FALSE(store.getBoolAt("absent"));
    }
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
