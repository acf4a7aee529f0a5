/*
 * Checks the text helpers behind logging: tags built from source paths, member names cut out of
 * compiler signatures, random instance tags and the joining of collections. The first two run over
 * tables of input and expected output, and each failure prints the input that caused it. The tag
 * test samples many values because its result is random, while the collection test compares whole
 * strings.
 */
#include "Common/Logging/LoggingUtils.h"

#include <gtest/gtest.h>

#include <list>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Common/Logging/IEnumerableExtensions.h"

namespace Brindlewave::Logging {
namespace {

struct TagCase {
    const char* path;
    const char* tag;
};

TEST(LoggingUtilsTest, FileToTagTakesFolderAndStem) {
    // Only the last folder counts and only the last extension goes: App.xaml.cpp keeps App.xaml.
    // Slashes and backslashes may be mixed in one path, and a bare name yields no dot.
    const TagCase cases[] = {
        {"/src/common/Common/src/Tasks/AsyncLock.cpp", "Tasks.AsyncLock"},
        {"C:\\src\\Common\\Tasks\\AsyncLock.cs", "Tasks.AsyncLock"},
        {"C:\\src/Mixed\\Tasks/AsyncLock.cpp", "Tasks.AsyncLock"},
        {"Pages\\WebviewHost.cpp", "Pages.WebviewHost"},
        {"Pages/WebviewHost.cpp", "Pages.WebviewHost"},
        {"LinkdeckUniversalClient/App.xaml.cpp", "LinkdeckUniversalClient.App.xaml"},
        {"AsyncLock.cpp", "AsyncLock"},
        {"AsyncLock", "AsyncLock"},
        {"/Tasks/AsyncLock.cpp", "Tasks.AsyncLock"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoggingUtils::FileToTag(c.path), c.tag) << c.path;
    }
}

struct MemberCase {
    const char* signature;
    const char* member;
};

TEST(LoggingUtilsTest, MemberNameFromCompilerSignatures) {
    // A name equal to its class becomes .ctor, also when the class is a template, as in C<T>::C.
    // Nested lambdas resolve to the member around them, and the bindings after "[with" may hold
    // spaces and commas that must not be taken for the name.
    const MemberCase cases[] = {
        {"void ns::C::Start(int)", "Start"},
        {"void Start()", "Start"},
        {"ns::C::C()", ".ctor"},
        {"ns::C<T>::C(int) [with T = int]", ".ctor"},
        {"ns::C::~C()", "~C"},
        {"ns::C::Run()::<lambda()>", "Run"},
        {"ns::C::Run()::<lambda(int)>::<lambda()>", "Run"},
        {"plat::Task<void> ns::C::RunAsync(std::string)", "RunAsync"},
        {"T ns::C::Get(U) [with T = std::map<int, int>; U = int]", "Get"},
        {"void ns::C::Apply<Fn>(Fn) [with Fn = int]", "Apply"},
        {"std::vector<std::pair<int, int> > ns::C::Pairs() const", "Pairs"},
        {"void {anonymous}::Helper()", "Helper"},
        {"void ns::(anonymous namespace)::Helper(int)", "Helper"},
        {"bool ns::C::operator<(const ns::C&) const", "operator<"},
        {"void ns::C::operator()(int)", "operator()"},
        {"ns::C::operator bool() const", "operator bool"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoggingUtils::MemberName(c.signature), c.member) << c.signature;
    }
}

TEST(LoggingUtilsTest, UniqueTagIsClassNameAndFourDigitsUpTo9998) {
    const std::regex shape("PendingTasksStore-([0-9]{4})");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string tag = LoggingUtils::UniqueTag("PendingTasksStore");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(tag, match, shape)) << tag;
        // The pattern alone would let 9999 through. Leading zeros do no harm, since stoi reads
        // 0042 as 42.
        EXPECT_LE(std::stoi(match[1].str()), 9998);
        seen.insert(tag);
    }
    // Two draws may coincide, so this asks only that the suffix is not constant.
    EXPECT_GT(seen.size(), 1u);
}

TEST(IEnumerableExtensionsTest, OneElementPlainSeveralQuotedNoneEmpty) {
    EXPECT_EQ(IEnumerableExtensions::ToStringEnumerable(std::vector<std::string>{"a"}), "a");
    EXPECT_EQ(IEnumerableExtensions::ToStringEnumerable(std::vector<std::string>{"a", "b"}),
              "'a', 'b'");
    EXPECT_EQ(IEnumerableExtensions::ToStringEnumerable(std::list<int>{1, 2, 3}), "'1', '2', '3'");
    EXPECT_EQ(IEnumerableExtensions::ToStringEnumerable(std::vector<int>{}), "");
    // The projection runs before the quoting: 1 becomes 10 and is written as '10'.
    EXPECT_EQ(IEnumerableExtensions::ToStringEnumerable(
                  std::vector<int>{1, 2}, [](int n) { return std::to_string(n * 10); }),
              "'10', '20'");
}

}  // namespace
}  // namespace Brindlewave::Logging
