// The key-value store: every kind's getters and setters, the answers for absent keys and
// keys of another kind, and the borrowed views into the store.

#include <functional>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Containers.h"
#include "CoreSwigUwp/common/KVStore.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

// The tests write values of eight kinds into a store and read them back through two getter forms,
// one that reports absence and one that takes a default. A table pairs each kind's setter with its
// check, and the sweep runs each kind against its neighbour in the table to see what happens when
// a key changes kind. The remaining tests cover null arguments, deep copies and borrowed views,
// using the core's counts and misuse reports to see what the getters cannot show.
class KVStores : public BridgeTest {};

// One kind: how to store a sample, and what the two getter forms give for the key.
struct KindCase {
    std::string name;
    // Stores this kind's fixed sample. The matching check repeats the same sample, so a change to
    // one needs a change to the other.
    std::function<void(KVStore&, const std::string&)> set;
    // Checks the one-argument getter for a stored sample (stored) or an absent / other-kind
    // key (!stored), and the two-argument form with a default for the absent case.
    std::function<void(const KVStore&, const std::string&, bool stored)> check;
};

// The text is given as UTF-8 byte escapes, so the sample does not depend on the encoding the
// compiler assumes for the source.
const std::string kWideSample = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\xBC\xA2";

std::vector<KindCase> KindCases() {
    return {
        {"bool", [](KVStore& s, const std::string& k) { s.setBoolAt(k, true); },
         [](const KVStore& s, const std::string& k, bool stored) {
             EXPECT_EQ(s.getBoolAt(k), stored);
             // The sample and the default are both true, so this form gives true whether or not
             // the key is stored.
             EXPECT_EQ(s.getBoolAt(k, true), true);
         }},
        {"int", [](KVStore& s, const std::string& k) { s.setIntAt(k, 4000000000u); },
         [](const KVStore& s, const std::string& k, bool stored) {
             // 4000000000 is above the signed 32-bit maximum of 2147483647, so the value must be
             // handled as unsigned on the way in and out.
             EXPECT_EQ(s.getIntAt(k), stored ? 4000000000u : 0u);
             EXPECT_EQ(s.getIntAt(k, 9u), stored ? 4000000000u : 9u);
         }},
        {"float", [](KVStore& s, const std::string& k) { s.setFloatAt(k, 1.5f); },
         [](const KVStore& s, const std::string& k, bool stored) {
             // 1.5 and -2.0 are exact in binary floating point, which is why plain equality works
             // here.
             EXPECT_EQ(s.getFloatAt(k), stored ? 1.5f : 0.0f);
             EXPECT_EQ(s.getFloatAt(k, -2.0f), stored ? 1.5f : -2.0f);
         }},
        {"string", [](KVStore& s, const std::string& k) { s.setStringAt(k, "narrow"); },
         [](const KVStore& s, const std::string& k, bool stored) {
             // Absence is nullopt and not an empty text, so a caller can tell the two apart.
             EXPECT_EQ(s.getStringAt(k), stored ? Text("narrow") : std::nullopt);
             EXPECT_EQ(s.getStringAt(k, "dflt"), stored ? Text("narrow") : Text("dflt"));
         }},
        {"wide string", [](KVStore& s, const std::string& k) { s.setWStringAt(k, kWideSample); },
         [](const KVStore& s, const std::string& k, bool stored) {
             EXPECT_EQ(s.getWStringAt(k), stored ? Text(kWideSample) : std::nullopt);
             EXPECT_EQ(s.getWStringAt(k, "dflt"), stored ? Text(kWideSample) : Text("dflt"));
         }},
        {"context", [](KVStore& s, const std::string& k) { s.setContextAt(k, UINTPTR_MAX - 1); },
         [](const KVStore& s, const std::string& k, bool stored) {
             // The sample needs the full width of a pointer. If it were cut to 32 bits on a 64-bit
             // platform, this comparison would fail.
             EXPECT_EQ(s.getContextAt(k), stored ? UINTPTR_MAX - 1 : 0u);
             EXPECT_EQ(s.getContextAt(k, 42u), stored ? UINTPTR_MAX - 1 : 42u);
         }},
        {"data",
         [](KVStore& s, const std::string& k) {
             // The vector is a local that ends with the setter, so the later check reads the
             // store's own copy.
             ByteVector bytes;
             CommonPINVOKE::Call<rows::ByteVector_Add>(bytes.CPtr(), std::uint8_t{7});
             s.setDataAt(k, &bytes);
         },
         [](const KVStore& s, const std::string& k, bool stored) {
             auto data = s.getDataAt(k);
             EXPECT_EQ(data.has_value(), stored);
             if (data) {
                 EXPECT_FALSE(data->OwnsNative());
                 EXPECT_EQ(CommonPINVOKE::Call<rows::ByteVector_size>(data->CPtr()), 1u);
             }
             ByteVector fallback;
             auto withDefault = s.getDataAt(k, &fallback);
             ASSERT_TRUE(withDefault);
             EXPECT_FALSE(withDefault->OwnsNative());
             // For a missing key the result is a borrowed proxy over the caller's default itself,
             // so it must not outlive the fallback. For a stored key it points at the store's
             // element instead.
             EXPECT_EQ(withDefault->CPtr() == fallback.CPtr(), !stored);
         }},
        {"store",
         [](KVStore& s, const std::string& k) {
             KVStore nested;
             nested.setIntAt("inner", 3);
             s.setKVStoreAt(k, &nested);
         },
         [](const KVStore& s, const std::string& k, bool stored) {
             auto nested = s.getKVStoreAt(k);
             EXPECT_EQ(nested.has_value(), stored);
             if (nested) {
                 EXPECT_FALSE(nested->OwnsNative());
                 EXPECT_EQ(nested->getIntAt("inner"), 3u);
             }
             // Declared before the result that may borrow it, the fallback is destroyed after that
             // result.
             KVStore fallback;
             auto withDefault = s.getKVStoreAt(k, &fallback);
             ASSERT_TRUE(withDefault);
             EXPECT_EQ(withDefault->CPtr() == fallback.CPtr(), !stored);
         }},
    };
}

// Each round starts with an empty store and moves one key through three states: absent, this kind,
// then the neighbouring kind. At each state, a check made with the kind that does not match must
// give the same answers as for a missing key.
TEST_F(KVStores, EveryKindForStoredAbsentAndOtherKindKeys) {
    const auto cases = KindCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& kind = cases[i];
        SCOPED_TRACE(kind.name);
        KVStore store;
        kind.check(store, "absent", false);
        kind.set(store, "key");
        // The modulo closes the ring: with eight kinds, the last one at index 7 is paired with
        // index 0, "bool".
        kind.check(store, "key", true);
        // The same key read as another kind answers as absent.
        const auto& other = cases[(i + 1) % cases.size()];
        other.check(store, "key", false);
        // A setter of another kind takes the key over.
        other.set(store, "key");
        // One key holds one kind at a time, so the old kind now reads as absent even though nobody
        // removed it.
        kind.check(store, "key", false);
        other.check(store, "key", true);
    }
}

// A null default is refused even when the default would have been needed, as the store has no "k"
// in either getter call.
TEST_F(KVStores, NullVectorsAndStoresAreTheCoresArgumentNullFailures) {
    KVStore store;
    EXPECT_EQ(TypeOf(Thrown([&] { store.setDataAt("k", nullptr); })),
              "System.ArgumentNullException");
    EXPECT_EQ(TypeOf(Thrown([&] { store.setKVStoreAt("k", nullptr); })),
              "System.ArgumentNullException");
    EXPECT_EQ(TypeOf(Thrown([&] { (void)store.getDataAt("k", nullptr); })),
              "System.ArgumentNullException");
    EXPECT_EQ(TypeOf(Thrown([&] { (void)store.getKVStoreAt("k", nullptr); })),
              "System.ArgumentNullException");
    // The cast gives the null pointer a type, which selects the constructor that copies another
    // store.
    EXPECT_EQ(TypeOf(Thrown([] { KVStore copy(static_cast<const KVStore*>(nullptr)); })),
              "System.ArgumentNullException");
}

TEST_F(KVStores, CopiesAreDeepAndTheCallersValuesStayTheirs) {
    KVStore original;
    original.setStringAt("a", "1");
    KVStore copy(&original);
    // The original changes after the copy was made, so a copy that shared its content would now
    // read "2".
    original.setStringAt("a", "2");
    EXPECT_EQ(copy.getStringAt("a"), "1");
    ByteVector bytes;
    copy.setDataAt("d", &bytes);
    bytes.Dispose();  // the store copied it
    // The stored vector has no elements, yet the key counts as present: an empty value is not an
    // absent one.
    EXPECT_TRUE(copy.getDataAt("d").has_value());
}

TEST_F(KVStores, BorrowedViewsDeleteNothingAndDieWithTheirElement) {
    KVStore store;
    {
        // The block ends the caller's vector before the snapshot below. Its deletion would
        // otherwise be counted as if the view had caused it.
        ByteVector bytes;
        store.setDataAt("d", &bytes);
    }
    const auto vectorsBefore = core::Counts("ByteVector");
    auto view = store.getDataAt("d");
    ASSERT_TRUE(view);
    // The raw address is saved because Dispose clears the proxy's own, and the stale address is
    // needed for the last step.
    void* viewAddress = view->CPtr();
    view->Dispose();
    EXPECT_EQ(core::Counts("ByteVector").deleted, vectorsBefore.deleted);
    EXPECT_TRUE(store.getDataAt("d").has_value());

    // The map view follows the same rule as the element view: disposing it leaves the store and
    // its contents alone.
    auto map = store.getKVStoreMap();
    EXPECT_FALSE(map.OwnsNative());
    map.Dispose();
    EXPECT_TRUE(store.getDataAt("d").has_value());

    // Replacing the element retires views into it; the registry then reports their use.
    store.setIntAt("d", 1);
    core::ScopedMisuseRecorder misuse;
    // The call goes straight to the native entry with the stale address. The core answers 0 and
    // files a report instead of reading the retired vector.
    EXPECT_EQ(CommonPINVOKE::Call<rows::ByteVector_size>(viewAddress), 0u);
    ASSERT_EQ(misuse.Reports().size(), 1u);
    EXPECT_EQ(misuse.Reports()[0].expected, "ByteVector");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
