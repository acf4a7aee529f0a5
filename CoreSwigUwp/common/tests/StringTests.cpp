// Strings across the bridge: none and empty, narrow and wide, the buffers of results, and
// an independent check of the UTF-16 the core receives.

#include <iconv.h>

#include <cstring>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Containers.h"
#include "CoreSwigUwp/common/KVStore.h"

namespace Brindlewave::Swig::testing {
namespace {

using common::KVStore;
using common::StringVector;

class Strings : public BridgeTest {};

TEST_F(Strings, NoneAndEmptyStayApartBothWaysNarrowAndWide) {
    KVStore store;
    const Text cases[] = {std::nullopt, std::string(), std::string("text")};
    for (const auto& value : cases) {
        SCOPED_TRACE(value ? "\"" + *value + "\"" : "none");
        store.setStringAt("narrow", value);
        store.setWStringAt("wide", value);
        EXPECT_EQ(store.getStringAt("narrow"), value);
        EXPECT_EQ(store.getWStringAt("wide"), value);
        // As the answer for an absent key, too.
        EXPECT_EQ(store.getStringAt("absent", value), value);
        EXPECT_EQ(store.getWStringAt("absent", value), value);
    }
}

TEST_F(Strings, NarrowTextOutsideLatinArrivesIntactWithoutLookAlikeFolding) {
    // Fullwidth quotation mark and reverse solidus must not become '"' and '\'.
    const std::string text = "\xEF\xBC\x82\xEF\xBC\xBC \xD0\x96\xE6\xBC\xA2 \xF0\x9F\x98\x80";
    KVStore store;
    store.setStringAt("k", text);
    char* raw = CommonPINVOKE::Call<rows::KVStore_getStringAt__SWIG_1>(store.CPtr(), "k");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(raw), text);
    CurrentStringAllocator().free(raw);
    EXPECT_EQ(store.getStringAt("k"), text);
}

// UTF-16LE bytes of `utf8` as glibc's iconv makes them.
std::vector<unsigned char> IconvUtf16(const std::string& utf8) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::vector<unsigned char> out(utf8.size() * 4 + 4);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST_F(Strings, WideTextTheCoreReceivesMatchesIconv) {
    const std::string cases[] = {
        "plain ascii",
        "caf\xC3\xA9 \xC3\xBC\xC3\x9F",                      // Latin-1
        "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x86\xE3\x82\xB9",  // CJK
        "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D",                  // astral emoji (surrogate pairs)
        "",
    };
    KVStore store;
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        store.setWStringAt("k", text);
        char16_t* raw = CommonPINVOKE::Call<rows::KVStore_getWStringAt__SWIG_1>(store.CPtr(), "k");
        ASSERT_NE(raw, nullptr);
        const auto units = std::char_traits<char16_t>::length(raw);
        std::vector<unsigned char> received(units * 2);
        for (std::size_t i = 0; i < units; ++i) {  // little-endian, whatever the host
            received[2 * i] = static_cast<unsigned char>(raw[i] & 0xFF);
            received[2 * i + 1] = static_cast<unsigned char>(raw[i] >> 8);
        }
        CurrentStringAllocator().free(raw);
        EXPECT_EQ(received, IconvUtf16(text));
        EXPECT_EQ(store.getWStringAt("k"), text);
    }
}

TEST_F(Strings, AnUnpairedSurrogateFromTheCoreArrivesAsReplacementCharacter) {
    KVStore store;
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    CommonPINVOKE::Call<rows::KVStore_setWStringAt>(store.CPtr(), "k", lone);
    EXPECT_EQ(store.getWStringAt("k"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(Strings, EachResultBufferIsFreedOnceAlsoWhenTheCheckThrows) {
    StringVector vector;
    CommonPINVOKE::Call<rows::StringVector_Add>(vector.CPtr(), "element");
    KVStore store;
    store.setStringAt("k", "v");
    ScopedCountingAllocator counting;
    auto& allocator = CountingAllocator::Instance();

    EXPECT_EQ(store.getStringAt("k"), "v");
    EXPECT_EQ(CommonPINVOKE::InvokeText<rows::StringVector_getitem>(vector.CPtr(), 0), "element");
    EXPECT_EQ(allocator.Allocations(), 2);
    EXPECT_EQ(allocator.Frees(), 2);

    // The core made the buffer, then raised: the check throws and the buffer still goes.
    core::InjectFaults("StringVector_getitem", {{core::FaultKind::IO, "after the result", ""}});
    auto thrown = Thrown(
        [&] { (void)CommonPINVOKE::InvokeText<rows::StringVector_getitem>(vector.CPtr(), 0); });
    EXPECT_EQ(TypeOf(thrown), "System.IO.IOException");
    EXPECT_EQ(allocator.Allocations(), 3);
    EXPECT_EQ(allocator.Frees(), 3);

    // A bad index: the core raises on its own and makes no buffer.
    thrown = Thrown(
        [&] { (void)CommonPINVOKE::InvokeText<rows::StringVector_getitem>(vector.CPtr(), 5); });
    EXPECT_EQ(TypeOf(thrown), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(allocator.Allocations(), 3);
    EXPECT_EQ(allocator.BadFrees(), 0);
}

TEST_F(Strings, ANullResultIsNoneAndANullArgumentReachesTheCoreAsNull) {
    KVStore store;
    store.setStringAt(std::nullopt, "ignored");  // a none key goes as a null pointer
    EXPECT_EQ(store.getStringAt(std::nullopt), std::nullopt);
    EXPECT_FALSE(store.getBoolAt(std::nullopt));
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
