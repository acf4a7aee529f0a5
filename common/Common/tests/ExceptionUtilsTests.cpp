/*
 * Checks the helpers that search exception pointers and turn them into text. They have to cope
 * with aggregates, inner exceptions, standard exceptions, thrown values that are no exceptions at
 * all and, when searching, null. Expected texts are compared in full, so spacing, line ends and
 * result codes are part of what is tested.
 */
#include "Common/Errors/ExceptionUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Brindlewave::Errors {
namespace {

using plat::AggregateException;

// Deducing E keeps the concrete type. std::make_exception_ptr stores the static type, so passing a
// base reference would slice the exception and defeat the dynamic_cast in the matcher.
template <typename E>
std::exception_ptr Make(E e) {
    return std::make_exception_ptr(std::move(e));
}

const ExceptionUtils::Matcher kIsTimeout = [](const std::exception& e) {
    return dynamic_cast<const plat::TimeoutException*>(&e) != nullptr;
};

TEST(ExceptionUtilsTest, HasExceptionLooksThroughNestedAggregates) {
    // The timeout sits two aggregates deep and is the second entry of the outer one, so the search
    // must pass a non-matching neighbor and go down a level.
    const auto nested = Make(
        AggregateException({Make(plat::FormatException()),
                            Make(AggregateException({Make(plat::TimeoutException("deep"))}))}));
    EXPECT_TRUE(ExceptionUtils::HasException(nested, kIsTimeout));
    EXPECT_FALSE(ExceptionUtils::HasException(Make(AggregateException({})), kIsTimeout));
    EXPECT_TRUE(ExceptionUtils::HasException(Make(plat::TimeoutException()), kIsTimeout));
    EXPECT_FALSE(ExceptionUtils::HasException(Make(std::runtime_error("x")), kIsTimeout));
    // An int is no std::exception, so the matcher can't be called with it and the answer is false.
    EXPECT_FALSE(ExceptionUtils::HasException(Make(42), kIsTimeout));
    EXPECT_FALSE(ExceptionUtils::HasException(nullptr, kIsTimeout));

    // Returning false from the matcher keeps the search going through the whole tree. The count
    // stays at zero because aggregates are only opened, not offered to the matcher themselves.
    int aggregates_seen = 0;
    (void)ExceptionUtils::HasException(nested, [&](const std::exception& e) {
        aggregates_seen += dynamic_cast<const AggregateException*>(&e) != nullptr;
        return false;
    });
    EXPECT_EQ(aggregates_seen, 0);
}

TEST(ExceptionUtilsTest, FormatsLikeTheBaseLibrary) {
    EXPECT_EQ(ExceptionUtils::FormatException(Make(plat::InvalidOperationException("text"))),
              "System.InvalidOperationException - text HResult=-2146233079");
    EXPECT_EQ(ExceptionUtils::FormatException(Make(std::runtime_error("plain"))),
              "std::runtime_error - plain HResult=-2146233088");
    // The two spaces surround an empty message: a thrown int has neither a type name nor a text,
    // and gets the same result code as a standard exception.
    EXPECT_EQ(ExceptionUtils::FormatException(Make(42)), "unknown -  HResult=-2146233088");
    EXPECT_EQ(ExceptionUtils::FormatException(Make(plat::PlatformException(-2147023728, "gone"))),
              "System.Runtime.InteropServices.COMException - gone HResult=-2147023728");
}

TEST(ExceptionUtilsTest, ToStringNoStackOfAnAggregateOfTwoGivesThreeLines) {
    // An aggregate gives its own line and then one for each exception in it. Every line ends with
    // a newline, even for a single exception, unlike the result of FormatException.
    const auto aggregate = Make(
        AggregateException({Make(plat::TimeoutException("a")), Make(plat::FormatException("b"))}));
    EXPECT_EQ(ExceptionUtils::ToStringNoStack(aggregate),
              "System.AggregateException - One or more errors occurred. HResult=-2146233088\n"
              "System.TimeoutException - a HResult=-2146233083\n"
              "System.FormatException - b HResult=-2146233033\n");
    EXPECT_EQ(ExceptionUtils::ToStringNoStack(Make(plat::TimeoutException("a"))),
              "System.TimeoutException - a HResult=-2146233083\n");
}

TEST(ExceptionUtilsTest, FullTextFollowsTheInnerChain) {
    const auto chain = Make(plat::InvalidOperationException(
        "outer", Make(plat::IOException("middle", Make(std::runtime_error("root"))))));
    // Each inner exception gets a line of its own marked with an arrow, from the outermost to the
    // root.
    EXPECT_EQ(ExceptionUtils::FullText(chain),
              "System.InvalidOperationException - outer HResult=-2146233079\n"
              " ---> System.IO.IOException - middle HResult=-2146232800\n"
              " ---> std::runtime_error - root HResult=-2146233088\n");
    EXPECT_EQ(ExceptionUtils::Message(chain), "outer");
    EXPECT_EQ(ExceptionUtils::Message(ExceptionUtils::InnerException(chain)), "middle");
    // An exception that carries no inner one gives null, which ends a walk along the chain.
    EXPECT_EQ(ExceptionUtils::InnerException(Make(std::runtime_error("x"))), nullptr);
}

}  // namespace
}  // namespace Brindlewave::Errors
