// EntryPoint: plain C function pointers bound to a target through libffi closures.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "CoreSwigUwp/EntryPoint.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Swig {
namespace {

TEST(EntryPoint, PassesEveryArgumentKindAndResultThroughTheCCallingConvention) {
    // A double among integers, and 64-bit values with the top bit set: both go in different
    // registers than a naive reading of the argument list would put them.
    std::vector<double> seen;
    EntryPoint<void(std::int32_t, std::int32_t, double, std::int32_t)> mixed(
        [&](std::int32_t a, std::int32_t b, double c, std::int32_t d) {
            seen = {double(a), double(b), c, double(d)};
        });
    mixed.get()(1, -2, 3.25, 2147483647);
    EXPECT_EQ(seen, (std::vector<double>{1, -2, 3.25, 2147483647}));

    std::uint64_t first = 0;
    std::uint64_t second = 0;
    EntryPoint<void(std::uint64_t, std::uint64_t)> wide([&](std::uint64_t a, std::uint64_t b) {
        first = a;
        second = b;
    });
    wide.get()(0x8000'0000'0000'0005u, 7);
    EXPECT_EQ(first, 0x8000'0000'0000'0005u);
    EXPECT_EQ(second, 7u);

    // Small integer results come back through a whole register, sign included.
    EntryPoint<std::int32_t(const char*)> length([](const char* text) {
        return -static_cast<std::int32_t>(std::char_traits<char>::length(text));
    });
    EXPECT_EQ(length.get()("four"), -4);
    EntryPoint<std::uint32_t()> top([] { return 0x8000'0001u; });
    EXPECT_EQ(top.get()(), 0x8000'0001u);
    EntryPoint<void*(void*)> same([](void* p) { return p; });
    int anchor = 0;
    EXPECT_EQ(same.get()(&anchor), &anchor);
}

TEST(EntryPoint, TwoEntryPointsOfOneSignatureCallTheirOwnTargets) {
    EntryPoint<std::int32_t()> one([] { return 1; });
    EntryPoint<std::int32_t()> two([] { return 2; });
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(one.get()(), 1);
    EXPECT_EQ(two.get()(), 2);
}

TEST(EntryPoint, AFailingTargetReachesTheHookAndTheCallerGetsZero) {
    std::vector<std::exception_ptr> reported;
    plat::ScopedUnhandledExceptionHook hook(
        [&](std::exception_ptr failure) { reported.push_back(failure); });
    EntryPoint<std::int32_t()> failing([]() -> std::int32_t { throw std::runtime_error("boom"); });
    EXPECT_EQ(failing.get()(), 0);
    EntryPoint<void()> empty(nullptr);  // calling an empty target is a failure too
    empty.get()();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_THROW(std::rethrow_exception(reported[0]), std::runtime_error);
}

TEST(EntryPoint, ATargetMayDestroyItsOwnEntryPointWhileItRuns) {
    // The closure and the target stay valid until the outermost entry call on this thread
    // returns (AddressSanitizer would see a use after free otherwise).
    std::optional<EntryPoint<std::int32_t(std::int32_t)>> inner;
    std::optional<EntryPoint<std::int32_t()>> outer;
    int afterwards = 0;
    inner.emplace([&](std::int32_t value) {
        inner.reset();
        outer.reset();
        afterwards = value;
        return value + 1;
    });
    outer.emplace([&, call = inner->get()] { return call(41) + 100; });
    EXPECT_EQ(outer->get()(), 142);
    EXPECT_EQ(afterwards, 41);
    EXPECT_FALSE(inner.has_value());
    EXPECT_FALSE(outer.has_value());
}

}  // namespace
}  // namespace Brindlewave::Swig
